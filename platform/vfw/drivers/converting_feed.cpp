/*
 * Turns the YUYV frames of a wrapped feed into BGR24 when a caller asks for one. WaitNewer,
 * WaitNewerPacket and Latest all end in Converted, which keeps its last result. The mutex covers
 * the scaler, that result and the failure text; the wait on the source is over before it is taken,
 * so a waiting caller does not hold up another.
 */
#include "vfw/drivers/converting_feed.h"

#include <algorithm>

namespace glimra::vfw {

namespace {

constexpr AVPixelFormat kFrom = AV_PIX_FMT_YUYV422;
constexpr AVPixelFormat kTo = AV_PIX_FMT_BGR24;

} // namespace

ConvertingFeed::ConvertingFeed(std::unique_ptr<VideoFeed> source) : source_(std::move(source)) {}

std::vector<VideoFormat> ConvertingFeed::WithRgbFromYuyv(std::vector<VideoFormat> formats) {
    // The count is taken before the loop because push_back grows the list; the twins land behind
    // the original entries and are not visited themselves.
    const std::size_t own = formats.size();
    for (std::size_t i = 0; i < own; ++i) {
        if (formats[i].pixelFormat != kFrom) continue;
        VideoFormat rgb = formats[i];
        rgb.pixelFormat = kTo;
        // The byte count copied from the YUYV entry does not hold for three bytes a pixel.
        rgb.frameBytes = 0;
        // av_cmp_q compares by value, so 30/1 and 60/2 are the same rate here. Running a list
        // through twice adds nothing the second time.
        const bool listed = std::any_of(formats.begin(), formats.end(), [&](const VideoFormat& f) {
            return f.pixelFormat == kTo && f.width == rgb.width && f.height == rgb.height &&
                   av_cmp_q(f.frameRate, rgb.frameRate) == 0;
        });
        if (!listed) formats.push_back(rgb);
    }
    return formats;
}

VideoFormat ConvertingFeed::Format() const {
    VideoFormat f = source_->Format();
    f.pixelFormat = kTo;
    f.frameBytes = 0;
    f.layoutAsked = true; // kept when the camera is opened again (for a capture, reconnected)
    return f;
}

std::vector<VideoFormat> ConvertingFeed::OfferedFormats() const {
    return WithRgbFromYuyv(source_->OfferedFormats());
}

std::optional<SourceFrame> ConvertingFeed::WaitNewer(std::int64_t after,
                                                     std::chrono::milliseconds timeout) {
    return Converted(source_->WaitNewer(after, timeout));
}

std::optional<SourceFrame> ConvertingFeed::WaitNewerPacket(std::int64_t after,
                                                           std::chrono::milliseconds timeout) {
    return WaitNewer(after, timeout);
}

std::optional<SourceFrame> ConvertingFeed::Latest() const {
    return Converted(source_->Latest());
}

std::string ConvertingFeed::Failure() const {
    std::string failure = source_->Failure();
    // The source's own failure goes first; the conversion's is told only while the source reports
    // none.
    if (!failure.empty()) return failure;
    std::lock_guard lock(mutex_);
    return failure_;
}

std::optional<SourceFrame> ConvertingFeed::Converted(std::optional<SourceFrame> frame) const {
    if (!frame || !frame->frame) return std::nullopt;
    std::lock_guard lock(mutex_);
    // The frame number identifies the picture, so a second caller shares the frame already
    // converted.
    if (last_ && last_->number == frame->number) return last_;
    const AVFrame& in = *frame->frame;
    if (in.format != kFrom) {
        failure_ = "The camera delivered a frame that is not YUYV, which 24-bit RGB is made from.";
        return std::nullopt;
    }
    std::shared_ptr<const AVFrame> out(av_frame_alloc(), FreeFrame);
    auto* rgb = const_cast<AVFrame*>(out.get());
    if (!rgb) return std::nullopt;
    rgb->format = kTo;
    rgb->width = in.width;
    rgb->height = in.height;
    // sws_getCachedContext reuses the context handed in or frees it and makes another, so scaler_
    // must give up ownership first or the old one would be freed twice.
    scaler_.reset(sws_getCachedContext(scaler_.release(), in.width, in.height, kFrom, in.width,
                                       in.height, kTo, SWS_BILINEAR, nullptr, nullptr, nullptr));
    // sws_scale returns the rows it wrote; fewer than the full height counts as a failure.
    if (!scaler_ || av_frame_get_buffer(rgb, 0) < 0 ||
        sws_scale(scaler_.get(), in.data, in.linesize, 0, in.height, rgb->data, rgb->linesize) !=
            in.height) {
        failure_ = "A YUYV frame of " + std::to_string(in.width) + " x " +
                   std::to_string(in.height) + " could not be made 24-bit RGB.";
        return std::nullopt;
    }
    rgb->pts = in.pts;
    // Number and times stay those of the source frame; the packet is dropped because it does not
    // hold the RGB pixels.
    frame->frame = std::move(out);
    frame->packet.reset();
    last_ = frame;
    return last_;
}

} // namespace glimra::vfw
