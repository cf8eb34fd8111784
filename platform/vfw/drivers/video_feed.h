// The bridge driver's video sources: which there are, and opening one as a feed.
// Internal to platform/vfw (FFmpeg types appear here, never in the public headers).
#pragma once

#include "vfw/engine/video_feed.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace glimra::vfw {

// A source of the bridge driver: "testpattern", "screen", "v4l2:/dev/videoN".
struct SourceInfo {
    std::string id;
    std::string label; // for the Source dialog
    std::string card;  // a camera's card name; empty for the others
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
