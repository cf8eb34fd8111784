// The driver the window is connected to, and what the next connection asks of it.
// Window thread only (a capture's worker reads the driver's feed; the window joins it before
// the driver goes).
#pragma once

#include "vfw/drivers/capture_driver.h"

#include <memory>
#include <optional>
#include <string>

namespace glimra::vfw {

class DriverConnection {
  public:
    // Connects driver `index`; false with `error` set when there is none or it cannot open.
    // A driver connected without its source also sets `error` (and is connected).
    bool Connect(WPARAM index, AVRational captureRate, CaptureError& error);
    void Disconnect();
    bool Connected() const { return driver_ != nullptr; }
    CaptureDriver& Driver() const { return *driver_; }
    // The connected driver's feed; null when not connected or the driver delivers no frames.
    VideoFeed* Feed() const { return driver_ ? driver_->Feed() : nullptr; }
    // The driver that answers for the window: the connected one, else the one a connection
    // would pick first.
    std::shared_ptr<DriverEntry> Answering() const;
    VideoFormat Format() const { return driver_ ? driver_->Format() : wantFormat_; }

    // Reports the feed's failure once per feed: the text, or nullopt.
    std::optional<std::string> NewFailure();
    // Once per return of a failed feed (a camera plugged in again): true, and its next failure
    // is reported anew.
    bool NewReturn();
    // A new feed was opened: its failure is reported anew.
    void FeedChanged() {
        failureReported_ = false;
        returnsSeen_ = 0;
    }
    // The feed's failure was told another way (by a capture).
    void FailureTold() { failureReported_ = true; }

    // Reopens the connected driver's source at `want` (as source `sourceId`, empty for the
    // same one); the format it then has is the one the next connection asks for.
    bool ChangeSource(const std::string& sourceId, VideoFormat want, AVRational captureRate,
                      bool forCapture, CaptureError& error);
    // The Source dialog's choice, applied to the connected driver; `changedTo` names a source
    // it moved to, which the next connection then opens too.
    bool ApplySourceChoice(const SourceChoice& choice, AVRational captureRate,
                           std::optional<std::string>& changedTo, CaptureError& error);
    // What the next connection asks for: a format (the Format dialog's) and a source.
    void WantFormat(const VideoFormat& format) { wantFormat_ = format; }
    void ChooseSource(std::string id) { chosenSource_ = std::move(id); }
    // The source the window captures from: the connected one, else the one chosen, else the
    // default.
    std::string SourceId() const;

  private:
    VideoFormat wantFormat_;
    std::string chosenSource_; // empty for the default
    std::shared_ptr<DriverEntry> entry_;
    std::unique_ptr<CaptureDriver> driver_;
    bool failureReported_ = false;
    std::int64_t returnsSeen_ = 0;
};

} // namespace glimra::vfw
