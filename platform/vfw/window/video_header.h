// The frame layouts the driver states as BITMAPINFOHEADERs, both ways. Internal to platform/vfw.
#pragma once

#include "vfw/drivers/video_feed.h"
#include "vfw/vfw.h"

#include <optional>
#include <string>

namespace glimra::vfw {

// The header that states `format` (a format of no layout of its own is stated as 24-bit RGB).
BITMAPINFOHEADER HeaderFor(const VideoFormat& format);
// The pixel format a header names; nullopt for one the driver does not deliver.
std::optional<AVPixelFormat> PixelFormatFor(const BITMAPINFOHEADER& header);
// "640 x 480 in YUY2": the format as an error names it.
std::string DescribeFormat(const VideoFormat& format);

} // namespace glimra::vfw
