// The driver the window is connected to, what the next connection asks of it, and the driver's
// messages. The only caller of the driver. Window thread only (a capture's worker reads the
// driver's feed; the window joins it before the driver goes).
#pragma once

#include "vfw/drivers/capture_driver.h"
#include "vfw/window/window_context.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimra::vfw {

class DriverConnection {
  public:
    // Told whenever the feed may have changed: frames of the last one are not shown or grabbed
    // again.
    void OnFeedChanged(std::function<void()> changed) { feedChanged_ = std::move(changed); }

    // Connects driver `index`; false with `error` set when there is none or it cannot open.
    // A driver connected without its source also sets `error` (and is connected).
    bool Connect(WPARAM index, AVRational captureRate, CaptureError& error);
    void Disconnect();
    bool Connected() const { return driver_ != nullptr; }
    // The connected driver's feed; null when not connected or the driver delivers no frames.
    VideoFeed* Feed() const { return driver_ ? driver_->Feed() : nullptr; }
    // The driver that answers for the window: the connected one, else the one a connection
    // would pick first.
    std::shared_ptr<DriverEntry> Answering() const;
    VideoFormat Format() const { return driver_ ? driver_->Format() : wantFormat_; }

    // Reports the feed's failure once per feed: the text, or nullopt.
    std::optional<std::string> NewFailure();
    // Once per return of a failed feed (a camera plugged in again, maybe at another node, which
    // the next connection then opens): true, and its next failure is reported anew.
    bool NewReturn();
    // The feed's failure was told another way (by a capture).
    void FailureTold() { failureReported_ = true; }

    // Reopens the connected driver's source at `want` (as source `sourceId`, empty for the
    // same one); on failure the previous one is opened again and the error reported. The
    // format it then has is the one the next connection asks for.
    bool Reopen(const std::string& sourceId, VideoFormat want, AVRational captureRate,
                bool forCapture, const Reporter& report);
    // The Source dialog's choice, applied to the connected driver; a source it moved to is the
    // one the next connection opens too.
    bool ApplySourceChoice(const SourceChoice& choice, AVRational captureRate,
                           const Reporter& report);
    // The Format dialog's choice: kept for the next connection, and opened.
    bool ChooseFormat(const VideoFormat& format, AVRational captureRate, const Reporter& report);
    // The source the window captures from: the connected one, else the one chosen, else the
    // default.
    std::string SourceId() const;

    // The connected driver's answers (a driver is connected).
    std::vector<VideoFormat> OfferedFormats() const { return driver_->OfferedFormats(); }
    std::vector<SourceInfo> Sources() const { return driver_->Sources(); }
    std::optional<AVRational> RateForCapture(AVRational rate) const {
        return driver_->RateForCapture(rate);
    }
    std::unique_ptr<CaptureSession> StartCapture(const CaptureRequest& request,
                                                 CaptureCounters& counters, CaptureError& error) {
        return driver_->StartCapture(request, counters, error);
    }
    // The device overlays the video itself; false when not connected.
    bool Overlay() const { return driver_ && driver_->OverlayInUse(); }
    // After a capture: a source reopened at the capture's rate gets its own rate back.
    void ResumeOwnRate(const Reporter& report);
    // As the driver's own, nullopt when not connected.
    std::optional<DWORD> CaptureElapsedMs() const;
    std::optional<WAVEFORMATEX> AudioFormat() const;
    std::optional<bool> TakeAudioFormat(const WAVEFORMATEX& format);

    // The driver's messages, once the window has let them through with a driver connected.
    // DRIVER_GET_NAME and DRIVER_GET_VERSION.
    LRESULT TextOut(UINT msg, WPARAM size, LPARAM buffer) const;
    LRESULT CapsOut(WPARAM size, LPARAM buffer) const;
    LRESULT FormatOut(WPARAM size, LPARAM buffer) const;
    // SET_VIDEOFORMAT; `capturing` is asked once the sender's header has been found readable.
    LRESULT TakeFormat(WPARAM size, LPARAM buffer, AVRational captureRate,
                       const std::function<bool()>& capturing, const Reporter& report);
    // The extension's SET_SOURCE: the source this window opens (now, when connected).
    LRESULT TakeSource(const std::string& id, AVRational captureRate, const Reporter& report);

  private:
    void FeedChanged();

    std::function<void()> feedChanged_;
    VideoFormat wantFormat_;
    std::string chosenSource_; // empty for the default
    std::shared_ptr<DriverEntry> entry_;
    std::unique_ptr<CaptureDriver> driver_;
    bool failureReported_ = false;
    std::int64_t returnsSeen_ = 0;
};

} // namespace glimra::vfw
