// The V4L2 side of the bridge driver's sources: which devices there are, what they offer.
// Internal to platform/vfw.
#pragma once

#include "vfw/drivers/video_feed.h"

#include <string>
#include <vector>

namespace glimra::vfw {

std::vector<SourceInfo> ListCameras();
// The frame sizes and pixel formats a V4L2 device offers (empty when it cannot be asked).
std::vector<VideoFormat> CameraFormats(const std::string& devicePath, AVRational rate);
// The formats the test pattern and the screen offer at `rate`.
std::vector<VideoFormat> PatternFormats(AVRational rate);
std::vector<VideoFormat> ScreenFormats(AVRational rate);
// The offered format nearest to `want`.
VideoFormat NearestFormat(const std::vector<VideoFormat>& offered, const VideoFormat& want);

} // namespace glimra::vfw
