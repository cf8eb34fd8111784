// A capture driver as the capture window sees it: everything a driver can do or fail at goes
// through here, so the window never asks which driver it has. Internal to platform/vfw.
#pragma once

#include "vfw/drivers/source_controls.h"
#include "vfw/drivers/video_feed.h"
#include "vfw/engine/capture_engine.h"
#include "vfw/vfw.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimra::vfw {

// How a driver is opened: the source and format asked for, and the rate a capture runs at
// (sources paced by the driver itself open at it).
struct DriverRequest {
    std::string sourceId; // empty: the driver's default
    VideoFormat format;
    AVRational captureRate{15, 1};
};

// One connected driver. Used on the window's thread only; Feed() is also read by a capture's
// worker, which the window joins before it disconnects.
class CaptureDriver {
  public:
    virtual ~CaptureDriver() = default;

    // The feed frames come from; null for a driver that puts no frames into memory (the window
    // then answers the frame commands without a frame, as it does for an overlay device).
    virtual VideoFeed* Feed() = 0;
    virtual std::string SourceId() const = 0;
    virtual VideoFormat Format() const = 0;
    // The formats of the Format dialog.
    virtual std::vector<VideoFormat> OfferedFormats() const = 0;
    // Reopens at `want`, or as the source `sourceId` (empty: the current one), for a capture at
    // `rate` (`forCapture`: one about to start). On failure the previous source is opened again
    // and `error` says why.
    virtual bool ChangeSource(const std::string& sourceId, VideoFormat want, AVRational rate,
                              bool forCapture, CaptureError& error) = 0;
    // The rate the feed runs at while a capture at `captureRate` runs: a capture reopens it
    // first where it differs. nullopt: the feed keeps its own (the engine drops or skips to fit).
    virtual std::optional<AVRational> RateForCapture(AVRational captureRate) const = 0;
    // After a capture: a source reopened at the capture's rate gets its own back. True when it
    // was reopened (the feed is a new one); false with `error` set when that failed.
    virtual bool ResumeOwnRate(bool& reopened, CaptureError& error) {
        reopened = false;
        (void)error;
        return true;
    }

    // The sources of the Source dialog; applying a choice sets its controls and opens it.
    // Returns false with `error` set on failure; `changedTo` is the source now open when the
    // choice changed it.
    virtual std::vector<SourceInfo> Sources() const = 0;
    virtual bool ApplySourceChoice(const SourceChoice& choice, AVRational rate,
                                   std::optional<std::string>& changedTo, CaptureError& error) = 0;

    // fOverlayWindow: the device overlays the video itself (it then has a Display dialog).
    virtual bool OverlayInUse() const { return false; }
    // The audio format the driver states for itself; nullopt: the window's own.
    virtual std::optional<WAVEFORMATEX> AudioFormat() const { return std::nullopt; }
    // The driver's answer to a new audio format; nullopt: the window checks and keeps it.
    virtual std::optional<bool> TakeAudioFormat(const WAVEFORMATEX&) { return std::nullopt; }
    // The elapsed time a finished capture reports, for a driver that keeps its own clock.
    virtual std::optional<DWORD> CaptureElapsedMs() const { return std::nullopt; }

    // Starts a sequence capture on the driver's feed (null, `error` set, when it cannot).
    virtual std::unique_ptr<CaptureSession> StartCapture(const CaptureRequest& request,
                                                         CaptureCounters& counters,
                                                         CaptureError& error) = 0;
};

// A driver of the registry, connected or not: its description, and the answers it gives
// whether or not a window is connected to it.
class DriverEntry {
  public:
    virtual ~DriverEntry() = default;
    virtual std::string Name() const = 0;
    virtual std::string Version() const = 0;
    // A message the driver refuses before the window handles it: the error callback gets the
    // error and the message returns FALSE with no other effect.
    virtual std::optional<CaptureError> Refusal(UINT /*msg*/) const { return std::nullopt; }
    // The capture file name the driver reports in place of the one set.
    virtual std::optional<std::string> ReportedCaptureFile() const { return std::nullopt; }
    // Opens the driver; null with `error` set when it cannot be. A driver whose source cannot
    // open may connect without a feed: returned, with `error` set to why.
    virtual std::unique_ptr<CaptureDriver> Connect(const DriverRequest& request,
                                                   CaptureError& error) = 0;
};

} // namespace glimra::vfw
