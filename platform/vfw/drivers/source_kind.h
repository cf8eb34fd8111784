// One kind of video source of the bridge driver (the test pattern, the screen, a camera): which
// ids are its, how one opens, what it offers and how it is paced. The kinds are known only to
// their registry (source_kinds.h). Internal to platform/vfw.
#pragma once

#include "vfw/capture_ext.h"
#include "vfw/drivers/source_controls.h"
#include "vfw/drivers/video_feed.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace glimra::vfw {

// What a host's list shows of a source before it is opened.
struct SourceListing {
    CaptureSourceKind kind = CaptureSourceKind::TestPattern;
    std::string node;                        // a camera's device node
    std::optional<std::pair<int, int>> size; // the frame size it is set to, where it has one
    std::vector<VideoFormat> formats;
    bool paced = false; // runs at whatever rate the capture asks
};

class SourceKind {
  public:
    virtual ~SourceKind() = default;
    virtual bool Names(const std::string& sourceId) const = 0;
    // The sources of this kind on this machine, as the Source dialog lists them.
    virtual std::vector<SourceInfo> List() const = 0;
    // At `want` or the nearest it offers; null with `error` set.
    virtual std::unique_ptr<VideoFeed> Open(const std::string& sourceId, const VideoFormat& want,
                                            std::string& error) const = 0;
    virtual SourceListing Listing(const std::string& sourceId) const = 0;
    // The formats the Format dialog offers of the open `feed`: its own by default.
    virtual std::vector<VideoFormat> OfferedFormats(const VideoFeed& feed) const {
        return feed.OfferedFormats();
    }

    // The rate a source opens at, given the capture's and whether a capture is about to run.
    virtual AVRational OpeningRate(AVRational captureRate, bool forCapture) const = 0;
    // The rate it delivers while a capture runs at `captureRate` (`feed` may be null: not open).
    virtual std::optional<AVRational> RateForCapture(const VideoFeed* feed,
                                                     AVRational captureRate) const = 0;

    // Its picture controls with their current values; none by default.
    virtual std::vector<SourceControl> Controls(const std::string& sourceId) const;
    virtual bool SetControl(const std::string& sourceId, const std::string& name, int value,
                            std::string& error) const;
    // Whether a control set takes effect only when the source opens again.
    virtual bool ControlsNeedReopen() const { return false; }
};

// The answer to setting a control of a source that has none.
bool RefuseControl(const std::string& sourceId, std::string& error);

} // namespace glimra::vfw
