// The words every floor of the capture window shares: errors, PCM and video formats, frames.
// The bottom floor of platform/vfw: it includes nothing of ours but the public records.
// Internal to platform/vfw (FFmpeg types appear here, never in the public headers).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

namespace glimra::vfw {

// An error as the error callback gets it.
struct CaptureError {
    int id;
    std::string text;
};

struct PcmSpec {
    int rate = 11025;
    int channels = 1;
    int bits = 8; // 8 (unsigned) or 16 (signed little-endian)
    int BlockAlign() const { return channels * bits / 8; }
};

struct VideoFormat {
    int width = 160;
    int height = 120;
    AVPixelFormat pixelFormat = AV_PIX_FMT_BGR24;
    AVRational frameRate{15, 1}; // {0, 1} asks a camera for its format's own rate
    // The largest frame in bytes, where the source states it (a camera's compressed frames).
    std::uint32_t frameBytes = 0;
    // The pixel format was asked for itself (by the Format dialog or a message), not kept from
    // the classic default or another source: a camera then makes it from its own where it can.
    bool layoutAsked = false;
};

// A camera's Motion JPEG frames are named by the layout they decode to.
constexpr AVPixelFormat kMotionJpeg = AV_PIX_FMT_YUVJ422P;

// One decoded frame as the source delivers it, in the source's pixel format. Shared and never
// changed once delivered, so preview, grab and capture read it without copying.
struct SourceFrame {
    // The picture; null for a compressed frame handed out by WaitNewerPacket undecoded, or by
    // VideoFeed::LatestShown with only `shown` (VideoFeed::Completed decodes it then).
    std::shared_ptr<const AVFrame> frame;
    // The picture a preview asked for with VideoFeed::LatestShown, made at the size it shows the
    // frame (a reduced decode of `packet`), in AV_PIX_FMT_RGB32; null where the preview makes
    // it from `frame` itself.
    std::shared_ptr<const AVFrame> shown;
    std::int64_t number = 0;       // frames delivered since the source was opened, from 0
    std::int64_t steadyMicros = 0; // std::chrono::steady_clock time it arrived, in µs
    // When the source took the frame, in µs of the source's own clock (only differences count);
    // its arrival time where the source keeps no time.
    std::int64_t sourceMicros = 0;
    // sourceMicros is std::chrono::steady_clock time (a camera's CLOCK_MONOTONIC stamps), on the
    // same clock as the audio's capture times.
    bool steadySource = false;
    // A camera's compressed frame (Motion JPEG) as it delivered it; null for raw frames.
    std::shared_ptr<const AVPacket> packet;
    // The camera's own count of frames (V4L2 sequence); -1 where the source keeps none. A gap
    // is frames the camera dropped or we failed to take.
    std::int64_t sequence = -1;
};

// BGR24 rows, top-down, `stride` bytes each (padded to 4, as a DIB's rows are).
struct BgrImage {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<std::uint8_t> pixels;
};

} // namespace glimra::vfw
