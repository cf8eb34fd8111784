// The V4L2 side of the bridge driver's sources: which devices there are, what they offer.
// Internal to platform/vfw.
#pragma once

#include "vfw/drivers/video_feed.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace glimra::vfw {

// The capture devices under /dev, each labelled by its card name and node.
std::vector<SourceInfo> ListCameras();
// The frame sizes, pixel formats and frame rates a V4L2 device offers, one entry for each rate
// (`rate` where the device lists none); empty when it cannot be asked.
std::vector<VideoFormat> CameraFormats(const std::string& devicePath, AVRational rate);
// The pixel format the device is set to (AV_PIX_FMT_NONE when it cannot be asked).
AVPixelFormat CameraPixelFormat(const std::string& devicePath);
// The frame size the device is set to; nullopt when it cannot be asked.
std::optional<std::pair<int, int>> CameraFrameSize(const std::string& devicePath);
// The offered entry nearest to `want` in size, then pixel format, then rate (the fastest of
// its format for want.frameRate {0, 1}).
VideoFormat NearestCameraFormat(const std::vector<VideoFormat>& offered, const VideoFormat& want);
// The pixel format of a V4L2 fourcc (kMotionJpeg for Motion JPEG), AV_PIX_FMT_NONE for one
// this system does not take; and back.
AVPixelFormat PixelFormatOfFourcc(std::uint32_t fourcc);
std::uint32_t FourccOfPixelFormat(AVPixelFormat format);
// The formats the test pattern and the screen offer at `rate`.
std::vector<VideoFormat> PatternFormats(AVRational rate);
std::vector<VideoFormat> ScreenFormats(AVRational rate);
// The offered format nearest to `want`.
VideoFormat NearestFormat(const std::vector<VideoFormat>& offered, const VideoFormat& want);

} // namespace glimra::vfw
