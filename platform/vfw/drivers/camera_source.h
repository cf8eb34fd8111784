// A V4L2 camera ("v4l2:" and its device node), read by our own V4L2 reader. It streams at its
// format's own rate; a capture takes every k-th frame of it where that rate is a whole multiple
// k of the capture's, else the camera streams at the nearest rate it offers to the capture's
// while the capture runs. Its controls are the device's. Besides its own formats it offers
// 24-bit RGB made from its YUYV. Internal to platform/vfw.
#pragma once

#include "vfw/drivers/source_kind.h"

namespace glimra::vfw {

class CameraSource final : public SourceKind {
  public:
    static std::string IdOf(const std::string& devicePath);
    static std::string DevicePath(const std::string& sourceId);

    bool Names(const std::string& sourceId) const override;
    std::vector<SourceInfo> List() const override;
    std::unique_ptr<VideoFeed> Open(const std::string& sourceId, const VideoFormat& want,
                                    std::string& error) const override;
    SourceListing Listing(const std::string& sourceId) const override;
    std::vector<VideoFormat> OfferedFormats(const VideoFeed& feed) const override;
    AVRational OpeningRate(AVRational captureRate, bool forCapture) const override;
    std::optional<AVRational> RateForCapture(const VideoFeed* feed,
                                             AVRational captureRate) const override;
    std::vector<SourceControl> Controls(const std::string& sourceId) const override;
    bool SetControl(const std::string& sourceId, const std::string& name, int value,
                    std::string& error) const override;
};

} // namespace glimra::vfw
