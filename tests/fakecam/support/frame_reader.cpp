/*
 * Turns the raw bytes of a captured frame into BGR pixels and measures them. MJPEG data goes
 * through DecodeJpeg and then ToBgr, while other data is taken as packed YUYV and goes straight to
 * ToBgr. An empty pixel vector means failure at any stage, and ReadFrame then returns a Picture
 * with its defaults.
 */
#include "support/frame_reader.h"

#include "vfw/drivers/video_feed.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <linux/videodev2.h>

#include <cmath>

namespace fakecam::testing {

namespace {

// Converts one picture to BGR24; empty when it fails.
std::vector<std::uint8_t> ToBgr(AVPixelFormat format, const std::uint8_t* const* planes, const int* strides,
                                int width, int height) {
    // Source and destination sizes are equal, so this changes only the pixel format.
    SwsContext* sws = sws_getContext(width, height, format, width, height, AV_PIX_FMT_BGR24, SWS_POINT, nullptr,
                                     nullptr, nullptr);
    if (!sws) return {};
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(3) * width * height);
    std::uint8_t* dst[1] = {bgr.data()};
    const int dstStride[1] = {3 * width};
    sws_scale(sws, planes, strides, 0, height, dst, dstStride);
    sws_freeContext(sws);
    return bgr;
}

std::vector<std::uint8_t> DecodeJpeg(const std::vector<std::uint8_t>& data, int width, int height) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    // Makes the decoder report damaged data as an error, so that a broken frame counts as
    // undecoded.
    ctx->err_recognition = AV_EF_EXPLODE | AV_EF_CRCCHECK | AV_EF_BITSTREAM | AV_EF_BUFFER;
    std::vector<std::uint8_t> bgr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // av_new_packet also allocates the zeroed padding that decoders may read past the end of the
    // data.
    if (avcodec_open2(ctx, codec, nullptr) == 0 && av_new_packet(packet, static_cast<int>(data.size())) == 0) {
        std::copy(data.begin(), data.end(), packet->data);
        if (avcodec_send_packet(ctx, packet) == 0 && avcodec_receive_frame(ctx, frame) == 0 &&
            frame->width == width && frame->height == height && !(frame->flags & AV_FRAME_FLAG_CORRUPT) &&
            !frame->decode_error_flags)
            bgr = ToBgr(static_cast<AVPixelFormat>(frame->format), frame->data, frame->linesize, width, height);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    return bgr;
}

} // namespace

Picture ReadFrame(std::uint32_t fourcc, int width, int height, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> bgr;
    if (fourcc == V4L2_PIX_FMT_MJPEG) {
        bgr = DecodeJpeg(data, width, height);
    } else if (data.size() == static_cast<std::size_t>(2) * width * height) {
        const std::uint8_t* planes[1] = {data.data()};
        const int strides[1] = {2 * width};
        bgr = ToBgr(AV_PIX_FMT_YUYV422, planes, strides, width, height);
    }
    Picture p;
    if (bgr.empty()) return p;
    p.decoded = true;
    p.number = glimra::vfw::DecodeFrameNumber(bgr.data(), width, height, 3 * width);
    // Leaves the bottom quarter, where the strip lies, out of the statistics: a height of 480
    // gives 360 rows.
    const int rows = height * 3 / 4;
    double sum = 0;
    // B, G and R bytes count equally, so the mean is a plain average of samples, not a weighted
    // luma.
    for (int i = 0; i < rows * width * 3; ++i)
        sum += bgr[static_cast<std::size_t>(i)];
    const double n = rows * width * 3.0;
    p.meanLuma = sum / n;
    double squares = 0;
    for (int i = 0; i < rows * width * 3; ++i) {
        const double d = bgr[static_cast<std::size_t>(i)] - p.meanLuma;
        squares += d * d;
    }
    p.spread = std::sqrt(squares / n);
    return p;
}

} // namespace fakecam::testing
