/*
 * Puts a driver in slot 0 whose answers come from a ScriptedDriver shared with the test. The
 * registered entry gives the name, version and refusals, and its Connect makes a connection that
 * either wraps a real test-pattern bridge or, without realFrames, has no feed at all. Refusals,
 * audio and overlay answers are read from the shared script at each call, so a test's changes
 * reach open connections, while realFrames counts only on connecting. A capture scripted to fail
 * runs on a wrapped feed, and its errors are reworded as they are taken.
 */
#include "support/vfw_drivers/scripted_driver.h"

#include "support/vfw_drivers/failing_feed.h"
#include "vfw/drivers/bridge_driver.h"
#include "vfw/drivers/driver_registry.h"
#include "vfw/drivers/video_sources.h"

namespace glimra::vfw {

namespace {

// Only the size is scripted; the other fields keep VideoFormat's defaults.
VideoFormat ScriptedFormat(const ScriptedDriver& script) {
    VideoFormat f;
    f.width = static_cast<int>(script.imageWidth);
    f.height = static_cast<int>(script.imageHeight);
    return f;
}

// A capture on a feed that fails as scripted: its driver error reads as the script says.
class FailingCapture final : public CaptureSession {
  public:
    FailingCapture(std::unique_ptr<FailingFeed> feed, ScriptedFailure failure)
        : feed_(std::move(feed)), failure_(std::move(failure)) {}
    // Must succeed before any other method is called, since the rest forward to inner_, which is
    // null until then. The session reads the failing feed, not the real one behind it.
    bool Start(const CaptureRequest& request, CaptureCounters& counters, CaptureError& error) {
        inner_ = vfw::StartCapture(*feed_, request, counters, error);
        return inner_ != nullptr;
    }
    void RunHere(const std::function<bool()>& pump) override { inner_->RunHere(pump); }
    void RunOnThread() override { inner_->RunOnThread(); }
    void Stop() override { inner_->Stop(); }
    void Abort() override { inner_->Abort(); }
    void Join() override { inner_->Join(); }
    bool Running() const override { return inner_->Running(); }
    std::vector<CaptureError> TakeErrors() override {
        auto errors = inner_->TakeErrors();
        // Once the feed has failed as scripted, driver errors take the script's id and text;
        // errors with other ids pass through unchanged.
        if (feed_->Triggered())
            for (CaptureError& error : errors)
                if (error.id == IDS_CAP_DRIVER_ERROR) error = {failure_.id, failure_.text};
        return errors;
    }

  private:
    std::unique_ptr<FailingFeed> feed_; // outlives the capture reading it
    ScriptedFailure failure_;
    std::unique_ptr<CaptureSession> inner_;
};

class ScriptedConnection final : public CaptureDriver {
  public:
    ScriptedConnection(std::shared_ptr<ScriptedDriver> script, std::unique_ptr<BridgeDriver> real)
        : script_(std::move(script)), real_(std::move(real)) {}

    VideoFeed* Feed() override { return real_ ? real_->Feed() : nullptr; }
    std::string SourceId() const override { return real_ ? real_->SourceId() : "testpattern"; }
    VideoFormat Format() const override {
        return real_ ? real_->Format() : ScriptedFormat(*script_);
    }
    std::vector<VideoFormat> OfferedFormats() const override {
        return real_ ? real_->OfferedFormats() : PatternFormats(Format().frameRate);
    }
    bool ChangeSource(const std::string& sourceId, VideoFormat want, AVRational rate,
                      bool forCapture, CaptureError& error) override {
        if (real_) return real_->ChangeSource(sourceId, want, rate, forCapture, error);
        // The size goes into the shared script, where Format() reads it back: asking for 320x240
        // sets imageWidth to 320 and imageHeight to 240. Other connections without frames on the
        // same script report it too.
        script_->imageWidth = static_cast<UINT>(want.width); // without frames, any size goes
        script_->imageHeight = static_cast<UINT>(want.height);
        return true;
    }
    std::optional<AVRational> RateForCapture(AVRational captureRate) const override {
        return real_ ? real_->RateForCapture(captureRate) : std::nullopt;
    }
    std::vector<SourceInfo> Sources() const override { return ListVideoSources(); }
    bool ApplySourceChoice(const SourceChoice&, AVRational, std::optional<std::string>&,
                           CaptureError&) override {
        return true; // the script has one source
    }
    bool OverlayInUse() const override { return script_->overlayInUse; }
    std::optional<WAVEFORMATEX> AudioFormat() const override {
        const PCMWAVEFORMAT& p = script_->audio;
        // PCMWAVEFORMAT keeps the bits per sample outside wf, so they are taken separately; the
        // closing 0 is cbSize, as plain PCM has no extra bytes. The default script yields 1
        // channel, 22050 samples and 22050 bytes a second, 8 bits.
        return WAVEFORMATEX{p.wf.wFormatTag,     p.wf.nChannels,   p.wf.nSamplesPerSec,
                            p.wf.nAvgBytesPerSec, p.wf.nBlockAlign, p.wBitsPerSample,
                            0};
    }
    std::optional<bool> TakeAudioFormat(const WAVEFORMATEX& f) override {
        // A refusal leaves the stored format alone, so AudioFormat() goes on reporting the old
        // one.
        if (!script_->acceptsAudioFormat) return false;
        script_->audio = {{f.wFormatTag, f.nChannels, f.nSamplesPerSec, f.nAvgBytesPerSec,
                           f.nBlockAlign},
                          f.wBitsPerSample};
        return true;
    }
    std::optional<DWORD> CaptureElapsedMs() const override { return script_->captureElapsedMs; }
    std::unique_ptr<CaptureSession> StartCapture(const CaptureRequest& request,
                                                 CaptureCounters& counters,
                                                 CaptureError& error) override {
        if (!real_) {
            error = {IDS_CAP_NO_FRAME_CAP_ERROR, "The scripted driver has no frames."};
            return nullptr;
        }
        if (!script_->failDuringCapture || !real_->Feed())
            return real_->StartCapture(request, counters, error);
        // These names refer into the shared script, but FailingCapture takes its own copy of the
        // failure, so later edits to the script do not change what this capture reports.
        const auto& [frames, failure] = *script_->failDuringCapture;
        auto capture = std::make_unique<FailingCapture>(
            std::make_unique<FailingFeed>(*real_->Feed(), frames, failure.text), failure);
        if (!capture->Start(request, counters, error)) return nullptr;
        return capture;
    }

  private:
    std::shared_ptr<ScriptedDriver> script_;
    std::unique_ptr<BridgeDriver> real_; // the test pattern, with realFrames
};

class ScriptedEntry final : public DriverEntry {
  public:
    explicit ScriptedEntry(std::shared_ptr<ScriptedDriver> script) : script_(std::move(script)) {}
    std::string Name() const override { return script_->name; }
    std::string Version() const override { return script_->version; }
    std::optional<CaptureError> Refusal(UINT msg) const override {
        // Looked up on each call, so a failure added or erased during a test counts from the next
        // query.
        const auto it = script_->failures.find(msg);
        if (it == script_->failures.end()) return std::nullopt;
        return CaptureError{it->second.id, it->second.text};
    }
    std::optional<std::string> ReportedCaptureFile() const override {
        return script_->reportedCaptureFile;
    }
    std::unique_ptr<CaptureDriver> Connect(const DriverRequest& request,
                                           CaptureError& error) override {
        std::unique_ptr<BridgeDriver> real;
        if (script_->realFrames) {
            // The scripted size serves only to open the bridge; from then on Format() asks the
            // bridge and no longer reads imageWidth and imageHeight.
            real = BridgeDriver::Open({"testpattern", ScriptedFormat(*script_), request.captureRate},
                                      error);
            // A bridge without a feed counts as a failed connection.
            if (!real->Feed()) return nullptr;
        }
        return std::make_unique<ScriptedConnection>(script_, std::move(real));
    }

  private:
    std::shared_ptr<ScriptedDriver> script_;
};

} // namespace

// A null driver registers a null entry instead of a ScriptedEntry, which needs a script to read
// from.
void UseScriptedDriver(std::shared_ptr<ScriptedDriver> driver) {
    RegisterDriver(0, driver ? std::make_shared<ScriptedEntry>(std::move(driver)) : nullptr);
}

} // namespace glimra::vfw
