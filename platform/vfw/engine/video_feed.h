// An open video source as the engine reads it: declared here, implemented in drivers/, so the
// engine never sees a device. Internal to platform/vfw.
#pragma once

#include "vfw/vocabulary/capture_types.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimra::vfw {

// An open video source, read on a thread of its own.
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
    // The newest frame for a preview that shows it `width` x `height` pixels large (0 x 0: at
    // its own size). As Latest, but a compressed frame may come with only the picture made for
    // that size (SourceFrame::shown), decoded no larger than that needs, and no `frame`.
    virtual std::optional<SourceFrame> LatestShown(int /*width*/, int /*height*/) const {
        return Latest();
    }
    // `frame` with its full-size picture, decoded from its packet where it came without one;
    // nullopt when that does not decode.
    virtual std::optional<SourceFrame> Completed(const SourceFrame& frame) const {
        if (!frame.frame) return std::nullopt;
        return frame;
    }
    // Non-empty once the source has failed: what failed and why.
    virtual std::string Failure() const = 0;
    // How often the source came back after a failure, which it then clears: a camera plugged in
    // again, opened anew by the feed itself.
    virtual std::int64_t Returns() const { return 0; }
    // While it has failed: whether it is waited for to come back by itself (a camera unplugged,
    // whose feed opens it again once it is back), so that a capture may wait for it too.
    virtual bool Away() const { return false; }
};

} // namespace glimra::vfw
