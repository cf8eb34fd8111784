/*
 * Turns decoded frames into packed RGB or BGR pixels through swscale. The three public conversions
 * turn away a frame without area, lay out a buffer with the row padding its user expects and hand
 * it to Convert, which readies context_ and fills the buffer's single plane. context_ is kept
 * between calls and replaced when sizes or formats change, with no lock, so calls on one converter
 * must not overlap.
 */
#include "vfw/engine/frame_convert.h"

extern "C" {
#include <libavutil/macros.h>
#include <libavutil/mem.h>
}

namespace glimra::vfw {

namespace {

// The plain layout a full-range one is the same as, and whether it was full range.
AVPixelFormat PlainLayout(AVPixelFormat format, bool& fullRange) {
    fullRange = true;
    switch (format) {
    case AV_PIX_FMT_YUVJ420P: return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P: return AV_PIX_FMT_YUV411P;
    default: fullRange = false; return format;
    }
}

} // namespace

bool ReadyScaler(SwsPtr& scaler, int width, int height, AVPixelFormat from, int toWidth,
                 int toHeight, AVPixelFormat to, int flags) {
    bool fullRange = false;
    const AVPixelFormat plain = PlainLayout(from, fullRange);
    // sws_getCachedContext either returns the context it is given or frees it and makes another,
    // so the handle must give up ownership first; null leaves the handle empty.
    scaler.reset(sws_getCachedContext(scaler.release(), width, height, plain, toWidth, toHeight,
                                      to, flags, nullptr, nullptr, nullptr));
    if (!scaler) return false;
    int* inverse = nullptr;
    int* table = nullptr;
    int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
    // The range is not part of what the cached context is matched by. When a YUV420P frame follows
    // a YUVJ420P one of the same size, the context comes back with srcRange 1 and has to be set to
    // 0 here; where the range already fits, the set-up is spared.
    if (sws_getColorspaceDetails(scaler.get(), &inverse, &srcRange, &table, &dstRange,
                                 &brightness, &contrast, &saturation) >= 0 &&
        srcRange != int(fullRange))
        sws_setColorspaceDetails(scaler.get(), inverse, int(fullRange), table, dstRange,
                                 brightness, contrast, saturation);
    return true;
}

bool FrameConverter::Convert(const AVFrame& frame, AVPixelFormat to, int width, int height,
                             std::uint8_t* data, int stride) {
    if (!ReadyScaler(context_, frame.width, frame.height,
                     static_cast<AVPixelFormat>(frame.format), width, height, to, SWS_POINT))
        return false;
    // The targets used here are packed, so one plane and one stride carry the whole picture.
    std::uint8_t* planes[4] = {data, nullptr, nullptr, nullptr};
    int strides[4] = {stride, 0, 0, 0};
    sws_scale(context_.get(), frame.data, frame.linesize, 0, frame.height, planes, strides);
    return true;
}

QImage FrameConverter::ToImage(const AVFrame& frame, QSize size, QImage::Format format) {
    if (frame.width <= 0 || frame.height <= 0) return {};
    // A size with either side zero or negative counts as empty and means the frame's own size.
    if (size.isEmpty()) size = QSize(frame.width, frame.height);
    // RGB32 is 0xffRRGGBB in native order, as FFmpeg's RGB32.
    const AVPixelFormat to = format == QImage::Format_RGB32 ? AV_PIX_FMT_RGB32 : AV_PIX_FMT_RGB24;
    if (format != QImage::Format_RGB32) format = QImage::Format_RGB888;
    // Rows padded as FFmpeg pads its own: its conversions write whole runs of pixels, past the
    // end of a row whose width is not a multiple of theirs.
    constexpr int kAlign = 64;
    // 100 pixels take 300 bytes as RGB888, padded to 320, and 400 as RGB32, padded to 448. The
    // kAlign bytes added to the allocation give the last row room as well.
    const int stride = FFALIGN(size.width() * (format == QImage::Format_RGB32 ? 4 : 3), kAlign);
    auto* rows = static_cast<std::uint8_t*>(
        av_malloc(static_cast<std::size_t>(stride) * size.height() + kAlign));
    if (!rows) return {};
    if (!Convert(frame, to, size.width(), size.height(), rows, stride)) {
        av_free(rows);
        return {};
    }
    // The image uses the buffer without copying it and calls av_free on it once its last copy is
    // gone.
    return QImage(rows, size.width(), size.height(), stride, format, av_free, rows);
}

BgrImage FrameConverter::ToBgr(const AVFrame& frame) {
    BgrImage out;
    if (frame.width <= 0 || frame.height <= 0) return out;
    out.width = frame.width;
    out.height = frame.height;
    // Rounds up to a multiple of 4: a width of 5 gives 15 bytes, so 16.
    out.stride = (frame.width * 3 + 3) & ~3;
    out.pixels.assign(static_cast<std::size_t>(out.stride) * out.height, 0);
    // On failure the width, height and stride stay set; empty pixels are the sign to test.
    if (!Convert(frame, AV_PIX_FMT_BGR24, frame.width, frame.height, out.pixels.data(), out.stride))
        out.pixels.clear();
    return out;
}

bool FrameConverter::ToDib(const AVFrame& frame, std::vector<std::uint8_t>& out) {
    out.clear();
    if (frame.width <= 0 || frame.height <= 0) return false;
    const int stride = (frame.width * 3 + 3) & ~3;
    out.assign(static_cast<std::size_t>(stride) * frame.height, 0);
    // Written from the last row up: the first row of the frame lands at the end.
    std::uint8_t* last = out.data() + static_cast<std::size_t>(stride) * (frame.height - 1);
    // The negative stride steps back a row each time: with 3 rows of 16 bytes, they start at 32,
    // 16 and 0.
    if (!Convert(frame, AV_PIX_FMT_BGR24, frame.width, frame.height, last, -stride)) {
        out.clear();
        return false;
    }
    return true;
}

} // namespace glimra::vfw
