// A feed that fails after a number of frames, for the scripted driver's failDuringCapture.

#pragma once

#include "vfw/drivers/video_feed.h"

#include <atomic>
#include <string>

namespace glimra::vfw {

// Hands on the inner feed's frames until the allowed number has passed, then withholds the next
// one and reports the scripted failure from there on. The inner feed is only referenced and must
// outlive this one.
class FailingFeed final : public VideoFeed {
  public:
    FailingFeed(VideoFeed& inner, std::int64_t frames, std::string failure)
        : inner_(inner), left_(frames), failure_(std::move(failure)) {}
    bool Triggered() const { return triggered_; }

    std::string SourceId() const override { return inner_.SourceId(); }
    VideoFormat Format() const override { return inner_.Format(); }
    std::vector<VideoFormat> OfferedFormats() const override { return inner_.OfferedFormats(); }
    std::optional<SourceFrame> WaitNewer(std::int64_t after,
                                         std::chrono::milliseconds timeout) override {
        if (triggered_) return std::nullopt;
        auto frame = inner_.WaitNewer(after, timeout);
        // Only a frame that arrived counts; a timeout does not. With left_ at 2, two frames pass
        // (2, then 1) and the third finds 0 and triggers; starting at 0, the first frame already
        // fails.
        if (frame && left_-- <= 0) {
            triggered_ = true;
            return std::nullopt;
        }
        return frame;
    }
    std::optional<SourceFrame> Latest() const override { return inner_.Latest(); }
    std::string Failure() const override { return triggered_ ? failure_ : inner_.Failure(); }

  private:
    VideoFeed& inner_;
    std::int64_t left_; // the capture's thread only
    const std::string failure_;
    std::atomic<bool> triggered_{false};
};

} // namespace glimra::vfw
