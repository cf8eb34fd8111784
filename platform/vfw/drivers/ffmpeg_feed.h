// A source read through FFmpeg's device input (the test pattern, the screen). Internal to
// platform/vfw.
#pragma once

#include "vfw/drivers/video_feed.h"
#include "vfw/engine/ffmpeg_handles.h"

#include <memory>
#include <string>
#include <vector>

namespace glimra::vfw {

struct DeviceInput {
    const char* format; // FFmpeg's input format: "lavfi", "x11grab"
    std::string url;
    std::string label; // as errors name the source
};

struct DeviceFeedRequest {
    std::string sourceId;
    VideoFormat format; // as the feed announces it until its first frame
    std::vector<VideoFormat> offered;
    DeviceInput input;
    Dictionary* options = nullptr; // the input's options; never null
    // The test pattern: its graph hands frames over bottom-up, and each carries its number.
    bool pattern = false;
};

// Once per process, before any source opens: the device inputs, and FFmpeg's log kept to errors.
void RegisterDeviceInputs();
// A device runs at the rate asked for, at 15 a second where none is.
AVRational DeviceRate(AVRational wanted);
std::string RateText(AVRational rate);
std::string SizeText(int width, int height);
// Null with `error` set when the input cannot be opened or decoded.
std::unique_ptr<VideoFeed> OpenDeviceFeed(const DeviceFeedRequest& request, std::string& error);

} // namespace glimra::vfw
