// Driver 0: the bridge to the machine's video sources (cameras, the screen, the test
// pattern). Internal to platform/vfw.
#pragma once

#include "vfw/drivers/capture_driver.h"

namespace glimra::vfw {

class BridgeDriver final : public CaptureDriver {
  public:
    // Opens `sourceId` (empty: the default source). When it cannot open, the driver is still
    // returned, without a feed, and `error` says why.
    static std::unique_ptr<BridgeDriver> Open(const DriverRequest& request, CaptureError& error);

    VideoFeed* Feed() override { return feed_.get(); }
    // The feed's: a camera that came back at another node is named by it.
    std::string SourceId() const override { return feed_ ? feed_->SourceId() : sourceId_; }
    VideoFormat Format() const override;
    std::vector<VideoFormat> OfferedFormats() const override;
    bool ChangeSource(const std::string& sourceId, VideoFormat want, AVRational rate,
                      bool forCapture, CaptureError& error) override;
    std::optional<AVRational> RateForCapture(AVRational captureRate) const override;
    bool ResumeOwnRate(bool& reopened, CaptureError& error) override;
    std::vector<SourceInfo> Sources() const override;
    bool ApplySourceChoice(const SourceChoice& choice, AVRational rate,
                           std::optional<std::string>& changedTo, CaptureError& error) override;
    std::unique_ptr<CaptureSession> StartCapture(const CaptureRequest& request,
                                                 CaptureCounters& counters,
                                                 CaptureError& error) override;

  private:
    BridgeDriver(std::unique_ptr<VideoFeed> feed, std::string sourceId)
        : feed_(std::move(feed)), sourceId_(std::move(sourceId)) {}
    std::unique_ptr<VideoFeed> feed_; // null once a source is gone and cannot be reopened
    std::string sourceId_;
    mutable VideoFormat last_; // the format of the feed last open
    bool atCaptureRate_ = false; // reopened for a capture, at its rate
};

class BridgeDriverEntry final : public DriverEntry {
  public:
    std::string Name() const override { return "Glimra video bridge"; }
    std::string Version() const override { return "Version: 1.0"; }
    std::unique_ptr<CaptureDriver> Connect(const DriverRequest& request,
                                           CaptureError& error) override {
        return BridgeDriver::Open(request, error);
    }
};

} // namespace glimra::vfw
