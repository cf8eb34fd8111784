// The test pattern (lavfi) and the X11 screen (x11grab) through FFmpeg's device input, sharing
// one reading and decoding path.
#include "vfw/drivers/ffmpeg_feed.h"

#include "vfw/drivers/frame_number_strip.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace glimra::vfw {

namespace {

// Open sets everything up and starts one reader thread, which reads, decodes and publishes frames.
// Callers see just the newest in latest_: a frame nobody fetched in time is replaced, not queued.
// mutex_ guards format_, latest_ and failure_ between the threads; the input, decoder, converter
// and frame count belong to the reader once it runs. After Open the reader alone changes format_,
// so it may read it without the lock.
class FfmpegFeed final : public VideoFeed {
  public:
    FfmpegFeed(std::string id, VideoFormat format, std::vector<VideoFormat> offered,
               bool pattern)
        : id_(std::move(id)), format_(format), offered_(std::move(offered)), pattern_(pattern) {}

    ~FfmpegFeed() override {
        // The flag goes up before the join, because it both ends the loop and breaks off a blocked
        // read through Interrupted. After a failed Open there is no thread to join.
        stop_ = true;
        if (reader_.joinable()) reader_.join();
    }

    bool Open(const DeviceInput& input, Dictionary& options, std::string& error) {
        const AVInputFormat* format = av_find_input_format(input.format);
        if (!format) {
            error = "The video source " + input.label + " cannot be opened: this FFmpeg has no " +
                    input.format + " input.";
            return false;
        }
        // The context is allocated by hand so that the interrupt callback is in place before the
        // open, which may itself block.
        AVFormatContext* ctx = avformat_alloc_context();
        ctx->interrupt_callback = {&FfmpegFeed::Interrupted, this};
        // avformat_open_input frees the context when it fails, so input_ takes ownership only
        // after success.
        if (int r = avformat_open_input(&ctx, input.url.c_str(), format, options.Address());
            r < 0) {
            error = "The video source " + input.label + " cannot be opened: " + AvErrorText(r) + ".";
            return false;
        }
        input_.reset(ctx);
        const AVCodec* codec = nullptr;
        stream_ = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (stream_ < 0 || !codec) {
            error = "The video source " + input.label + " delivers no video it can decode.";
            return false;
        }
        timeBase_ = ctx->streams[stream_]->time_base;
        decoder_.reset(avcodec_alloc_context3(codec));
        avcodec_parameters_to_context(decoder_.get(), ctx->streams[stream_]->codecpar);
        if (int r = avcodec_open2(decoder_.get(), codec, nullptr); r < 0) {
            error = "The video source " + input.label + " cannot be decoded: " + AvErrorText(r) + ".";
            return false;
        }
        const AVCodecParameters* par = ctx->streams[stream_]->codecpar;
        // The size the device announces replaces the one asked for, provided both sides are
        // positive.
        if (par->width > 0 && par->height > 0) {
            format_.width = par->width;
            format_.height = par->height;
        }
        // The pattern keeps the format asked for, since Deliver converts to it. For other sources
        // a raw stream's layout is known now; otherwise the first decoded frame settles it.
        if (!pattern_ && par->codec_id == AV_CODEC_ID_RAWVIDEO && par->format >= 0)
            format_.pixelFormat = static_cast<AVPixelFormat>(par->format);
        label_ = input.label;
        // Started last: Read uses the input, decoder, stream index, time base and label without a
        // lock, so they must be final by now.
        reader_ = std::thread([this] { Read(); });
        return true;
    }

    std::string SourceId() const override { return id_; }
    VideoFormat Format() const override {
        std::lock_guard lock(mutex_);
        return format_;
    }
    std::vector<VideoFormat> OfferedFormats() const override { return offered_; }

    std::optional<SourceFrame> WaitNewer(std::int64_t after,
                                         std::chrono::milliseconds timeout) override {
        std::unique_lock lock(mutex_);
        // A failure also ends the wait, so callers do not sit out the timeout on a dead source.
        // With `after` 4 and frame 7 the newest, 7 is returned and 5 and 6 are skipped.
        arrived_.wait_for(lock, timeout, [&] {
            return !failure_.empty() || (latest_ && latest_->number > after);
        });
        // Once the source has failed no frame is returned here, though Latest() still gives the
        // last one.
        if (!failure_.empty() || !latest_ || latest_->number <= after) return std::nullopt;
        return latest_;
    }

    std::optional<SourceFrame> Latest() const override {
        std::lock_guard lock(mutex_);
        return latest_;
    }

    std::string Failure() const override {
        std::lock_guard lock(mutex_);
        return failure_;
    }

  private:
    // FFmpeg polls this during blocking calls, and a nonzero answer makes them give up.
    static int Interrupted(void* self) {
        return static_cast<FfmpegFeed*>(self)->stop_.load() ? 1 : 0;
    }

    // Called on the reader thread, which ends after it. The text is set under the lock before the
    // wake-up, so a waiter finds it when it checks again.
    void Fail(const std::string& why) {
        {
            std::lock_guard lock(mutex_);
            failure_ = "The video source " + label_ + " failed: " + why + ".";
        }
        arrived_.notify_all();
    }

    void Read() {
        PacketPtr packet(av_packet_alloc());
        while (!stop_) {
            int r = av_read_frame(input_.get(), packet.get());
            if (r == AVERROR(EAGAIN)) {
                // The input has nothing ready yet; the short sleep keeps the loop from spinning.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            if (r < 0) {
                // A read broken off by the destructor also returns an error, which is not a
                // failure of the source.
                if (!stop_) Fail(r == AVERROR_EOF ? "it ended" : AvErrorText(r));
                return;
            }
            if (packet->stream_index != stream_) {
                av_packet_unref(packet.get());
                continue;
            }
            // The wrapped frame holds its own reference to the buffer, so the packet can be
            // released before delivery.
            if (FramePtr frame = WrapRawPacket(*packet)) {
                av_packet_unref(packet.get());
                if (!Deliver(std::move(frame))) return;
                continue;
            }
            r = avcodec_send_packet(decoder_.get(), packet.get());
            av_packet_unref(packet.get());
            if (r < 0 && r != AVERROR(EAGAIN)) {
                Fail("a frame cannot be decoded: " + AvErrorText(r));
                return;
            }
            // One packet may yield no frame or several; taking them until EAGAIN leaves the
            // decoder ready for the next packet.
            for (;;) {
                FramePtr frame(av_frame_alloc());
                r = avcodec_receive_frame(decoder_.get(), frame.get());
                if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
                if (r < 0) {
                    Fail("a frame cannot be decoded: " + AvErrorText(r));
                    return;
                }
                if (!Deliver(std::move(frame))) return;
            }
        }
    }

    // A packet of raw pixels that holds exactly one packed frame becomes that frame as it is,
    // sharing its buffer; anything else goes through the decoder.
    FramePtr WrapRawPacket(const AVPacket& packet) const {
        const AVCodecContext& c = *decoder_;
        if (c.codec_id != AV_CODEC_ID_RAWVIDEO || !packet.buf || c.pix_fmt == AV_PIX_FMT_NONE)
            return nullptr;
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(c.pix_fmt);
        // Palette formats need a colour table besides the pixels, and bitstream formats do not
        // keep pixels on byte boundaries. The size must match rows without padding: BGR24 at 640 x
        // 480 is 640 * 3 * 480 = 921600 bytes.
        if (!d || (d->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM)) ||
            av_image_get_buffer_size(c.pix_fmt, c.width, c.height, 1) != packet.size)
            return nullptr;
        FramePtr frame(av_frame_alloc());
        frame->format = c.pix_fmt;
        frame->width = c.width;
        frame->height = c.height;
        frame->pts = packet.pts;
        // av_image_fill_arrays only points into the packet's data and copies nothing; this
        // reference keeps those bytes alive.
        frame->buf[0] = av_buffer_ref(packet.buf);
        if (!frame->buf[0] || av_image_fill_arrays(frame->data, frame->linesize, packet.data,
                                                   c.pix_fmt, c.width, c.height, 1) < 0)
            return nullptr;
        return frame;
    }

    // Runs on the reader thread and takes the frame over. False means Fail has already been called
    // and the reader must stop.
    bool Deliver(FramePtr frame) {
        const std::int64_t number = delivered_;
        if (pattern_) {
            // The graph hands the pattern over bottom row first (vflip): seen through a
            // negative stride the frame is upright again, and its rows lie in memory as DIB
            // rows do, so an uncompressed capture writes each frame in one piece.
            frame->data[0] += std::ptrdiff_t(frame->height - 1) * frame->linesize[0];
            frame->linesize[0] = -frame->linesize[0];
            // The number is drawn into the pixels, so the buffer must not be shared. A shared one
            // is copied here, which is why data and linesize are read again below.
            if (av_frame_make_writable(frame.get()) < 0) {
                Fail("out of memory");
                return false;
            }
            DrawFrameNumber(frame->data[0], frame->width, frame->height, frame->linesize[0],
                            number);
            if (format_.pixelFormat != AV_PIX_FMT_BGR24 && !Convert(frame)) return false;
        }
        if (number == 0 && !pattern_) { // a decoder may choose another layout than announced
            std::lock_guard lock(mutex_);
            format_.width = frame->width;
            format_.height = frame->height;
            format_.pixelFormat = static_cast<AVPixelFormat>(frame->format);
        }
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        const std::int64_t arrived =
            std::chrono::duration_cast<std::chrono::microseconds>(now).count();
        const std::int64_t stamp =
            frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp;
        // Stream ticks become microseconds: stamp 3 in a time base of 1/15 is 200000. Without a
        // timestamp the arrival time stands in.
        const std::int64_t taken = stamp != AV_NOPTS_VALUE
                                       ? av_rescale_q(stamp, timeBase_, AVRational{1, 1'000'000})
                                       : arrived;
        const auto free = [](const AVFrame* f) {
            AVFrame* owned = const_cast<AVFrame*>(f);
            av_frame_free(&owned);
        };
        SourceFrame delivered;
        delivered.frame = std::shared_ptr<const AVFrame>(frame.release(), free);
        delivered.number = number;
        delivered.steadyMicros = arrived;
        delivered.sourceMicros = taken;
        {
            // The frame is complete before the lock is taken, so callers are held up only for the
            // move. Those still holding the previous frame keep it through its shared pointer.
            std::lock_guard lock(mutex_);
            latest_ = std::move(delivered);
        }
        ++delivered_;
        arrived_.notify_all();
        return true;
    }

    // The pattern is drawn in BGR24 (so the strip is exact) and then given the offered format.
    bool Convert(FramePtr& frame) {
        FramePtr out(av_frame_alloc());
        out->format = format_.pixelFormat;
        out->width = frame->width;
        out->height = frame->height;
        if (av_frame_get_buffer(out.get(), 0) < 0) {
            Fail("out of memory");
            return false;
        }
        // The old context is given up to the call, which reuses or frees it; after the first frame
        // the sizes and formats normally match and it is reused.
        converter_.reset(sws_getCachedContext(
            converter_.release(), frame->width, frame->height, AV_PIX_FMT_BGR24, out->width,
            out->height, format_.pixelFormat, SWS_POINT, nullptr, nullptr, nullptr));
        if (!converter_) {
            Fail("its frames cannot be converted");
            return false;
        }
        sws_scale(converter_.get(), frame->data, frame->linesize, 0, frame->height, out->data,
                  out->linesize);
        // Deliver reads the timestamps from the converted frame, so they have to come along with
        // the pixels.
        av_frame_copy_props(out.get(), frame.get());
        frame = std::move(out);
        return true;
    }

    const std::string id_;
    VideoFormat format_;
    const std::vector<VideoFormat> offered_;
    const bool pattern_;
    std::string label_;
    InputPtr input_;
    CodecContextPtr decoder_;
    SwsPtr converter_;
    int stream_ = -1;
    AVRational timeBase_{1, 1'000'000}; // of the stream's timestamps
    // The number the next frame gets, counted from 0; an `after` of -1 therefore accepts the first
    // frame.
    std::int64_t delivered_ = 0;
    std::atomic<bool> stop_{false};
    // The mutex and condition variable declared below are destroyed before this member, so the
    // destructor has to join the thread itself.
    std::thread reader_;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::optional<SourceFrame> latest_;
    std::string failure_;
};

} // namespace

std::string RateText(AVRational r) {
    return std::to_string(r.num) + "/" + std::to_string(r.den);
}

std::string SizeText(int w, int h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

void RegisterDeviceInputs() {
    // Feeds may be opened repeatedly, but registration runs once. The log level set with it holds
    // for FFmpeg in the whole process.
    static std::once_flag registered;
    std::call_once(registered, [] {
        avdevice_register_all();
        av_log_set_level(AV_LOG_ERROR);
    });
}

// Replaces a rate that is not positive: 0/1 becomes 15/1, while 30/1 is kept.
AVRational DeviceRate(AVRational wanted) {
    return wanted.num > 0 && wanted.den > 0 ? wanted : AVRational{15, 1};
}

std::unique_ptr<VideoFeed> OpenDeviceFeed(const DeviceFeedRequest& request, std::string& error) {
    auto feed = std::make_unique<FfmpegFeed>(request.sourceId, request.format, request.offered,
                                             request.pattern);
    // `options` must not be null, as it is dereferenced here. On failure the half-opened feed is
    // destroyed on return, with `error` already set.
    if (!feed->Open(request.input, *request.options, error)) return nullptr;
    return feed;
}

} // namespace glimra::vfw
