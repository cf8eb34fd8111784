// The X11 screen (DISPLAY), grabbed by FFmpeg at the capture's rate. Internal to platform/vfw.
#pragma once

#include "vfw/drivers/source_kind.h"

namespace glimra::vfw {

class ScreenSource final : public SourceKind {
  public:
    static constexpr const char* kId = "screen";

    bool Names(const std::string& sourceId) const override;
    std::vector<SourceInfo> List() const override; // none without a display
    std::unique_ptr<VideoFeed> Open(const std::string& sourceId, const VideoFormat& want,
                                    std::string& error) const override;
    SourceListing Listing(const std::string& sourceId) const override;
    AVRational OpeningRate(AVRational captureRate, bool forCapture) const override;
    std::optional<AVRational> RateForCapture(const VideoFeed* feed,
                                             AVRational captureRate) const override;
};

} // namespace glimra::vfw
