// Inside the capture window: an open video source, read on a thread of its own.
// Internal to platform/vfw (FFmpeg types appear here, never in the public headers).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

namespace glimra::vfw {

// One decoded frame as the source delivers it, in the source's pixel format. Shared and never
// changed once delivered, so preview, grab and capture read it without copying.
struct SourceFrame {
    // The picture; null only for a compressed frame handed out by WaitNewerPacket undecoded.
    std::shared_ptr<const AVFrame> frame;
    std::int64_t number = 0;       // frames delivered since the source was opened, from 0
    std::int64_t steadyMicros = 0; // std::chrono::steady_clock time it arrived, in µs
    // When the source took the frame, in µs of the source's own clock (only differences count);
    // its arrival time where the source keeps no time.
    std::int64_t sourceMicros = 0;
    // A camera's compressed frame (Motion JPEG) as it delivered it; null for raw frames.
    std::shared_ptr<const AVPacket> packet;
    // The camera's own count of frames (V4L2 sequence); -1 where the source keeps none. A gap
    // is frames the camera dropped or we failed to take.
    std::int64_t sequence = -1;
};

// A source of the bridge driver: "testpattern", "screen", "v4l2:/dev/videoN".
struct SourceInfo {
    std::string id;
    std::string label; // for the Source dialog
    std::string card;  // a camera's card name; empty for the others
};

struct VideoFormat {
    int width = 160;
    int height = 120;
    AVPixelFormat pixelFormat = AV_PIX_FMT_BGR24;
    AVRational frameRate{15, 1}; // {0, 1} asks a camera for its format's own rate
    // The largest frame in bytes, where the source states it (a camera's compressed frames).
    std::uint32_t frameBytes = 0;
};

// A camera's Motion JPEG frames are named by the layout they decode to.
constexpr AVPixelFormat kMotionJpeg = AV_PIX_FMT_YUVJ422P;

class VideoFeed {
  public:
    virtual ~VideoFeed() = default;
    virtual std::string SourceId() const = 0;
    virtual VideoFormat Format() const = 0;
    // The formats the source offers (for the Format dialog).
    virtual std::vector<VideoFormat> OfferedFormats() const = 0;
    // Waits until a frame with a number greater than `after` has arrived (after -1: any frame)
    // or the timeout passes; nullopt on timeout or once the source has failed.
    virtual std::optional<SourceFrame> WaitNewer(std::int64_t after,
                                                 std::chrono::milliseconds timeout) = 0;
    // As WaitNewer, but a compressed frame may come without its picture: for a capture that
    // writes the camera's own packets.
    virtual std::optional<SourceFrame> WaitNewerPacket(std::int64_t after,
                                                       std::chrono::milliseconds timeout) {
        return WaitNewer(after, timeout);
    }
    // The newest frame, if any has arrived.
    virtual std::optional<SourceFrame> Latest() const = 0;
    // Non-empty once the source has failed: what failed and why.
    virtual std::string Failure() const = 0;
};

// The sources of the bridge driver on this machine: cameras under /dev, the X11 screen where
// a display is, and the test pattern (always).
std::vector<SourceInfo> ListVideoSources();
// The source driver 0 starts on (GLIMRA_VIDEO_SOURCE, else the first camera, else the pattern).
std::string DefaultVideoSource();
// Opens a source at `want` or the nearest it offers: a camera through our own V4L2 reader, the
// others through FFmpeg's device input. The test pattern is paced in real time at
// want.frameRate, moves, and carries its frame number in a strip of the image (see
// DecodeFrameNumber). Returns null with `error` set on failure.
std::unique_ptr<VideoFeed> OpenVideoFeed(const std::string& sourceId, const VideoFormat& want,
                                         std::string& error);
// Reads the frame number the test pattern drew into a frame, converted to BGR24 top-down rows
// (stride bytes per row); -1 when the strip is not there.
std::int64_t DecodeFrameNumber(const std::uint8_t* bgr, int width, int height, int stride);

} // namespace glimra::vfw
