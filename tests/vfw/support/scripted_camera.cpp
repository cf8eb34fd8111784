/*
 * Makes single-coloured pictures, the format they share and an encoder of the same size. Picture
 * and encoder both take their measures from ScriptedCameraFormat, so a change there reaches both.
 */
#include "vfw/support/scripted_camera.h"

#include "vfw/engine/capture_rules.h"

#include <cstring>

namespace glimra::vfw::testing {

std::shared_ptr<const AVFrame> ScriptedPicture(int fill) {
    const VideoFormat format = ScriptedCameraFormat();
    AVFrame* f = av_frame_alloc();
    f->format = format.pixelFormat;
    f->width = format.width;
    f->height = format.height;
    av_frame_get_buffer(f, 0);
    // Filled row by row, because FFmpeg may pad a row beyond its 96 picture bytes.
    for (int row = 0; row < f->height; ++row)
        std::memset(f->data[0] + row * f->linesize[0], fill, std::size_t(f->width) * 3);
    // av_frame_free wants a non-const pointer it can null, hence the cast into a local copy.
    return std::shared_ptr<const AVFrame>(f, [](const AVFrame* p) {
        AVFrame* owned = const_cast<AVFrame*>(p);
        av_frame_free(&owned);
    });
}

VideoFormat ScriptedCameraFormat() {
    VideoFormat f;
    f.width = 32;
    f.height = 8;
    f.pixelFormat = AV_PIX_FMT_BGR24;
    f.frameRate = {30, 1};
    return f;
}

std::unique_ptr<engine::VideoEncoder> ScriptedTapEncoder(DWORD periodUs, CaptureError& error) {
    engine::VideoSpec raw;
    raw.width = ScriptedCameraFormat().width;
    raw.height = ScriptedCameraFormat().height;
    // A slot is one frame's duration, the inverse of the rate.
    raw.slot = av_inv_q(FramePeriod(periodUs).Rate());
    return engine::VideoEncoder::Create(raw, error);
}

} // namespace glimra::vfw::testing
