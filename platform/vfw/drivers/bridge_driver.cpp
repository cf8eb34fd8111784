#include "vfw/drivers/bridge_driver.h"

#include "vfw/drivers/source_kinds.h"

#include <algorithm>

namespace glimra::vfw {

namespace {

// Each kind of source says the rate it opens at; an id of no kind keeps the one asked for.
std::unique_ptr<VideoFeed> OpenAt(const std::string& sourceId, VideoFormat want, AVRational rate,
                                  bool forCapture, std::string& error) {
    if (const SourceKind* kind = SourceKindOf(sourceId))
        want.frameRate = kind->OpeningRate(rate, forCapture);
    return OpenVideoFeed(sourceId, want, error);
}

} // namespace

std::unique_ptr<BridgeDriver> BridgeDriver::Open(const DriverRequest& request,
                                                 CaptureError& error) {
    const std::string source = request.sourceId.empty() ? DefaultVideoSource() : request.sourceId;
    std::string text;
    auto feed = OpenAt(source, request.format, request.captureRate, false, text);
    auto driver = std::unique_ptr<BridgeDriver>(new BridgeDriver(std::move(feed), source));
    if (!driver->feed_) {
        // Connected without a picture, at the format asked, so that the Source and Format
        // dialogs can still choose another source.
        error = {IDS_CAP_VIDEO_OPEN_ERROR, text};
        driver->last_ = request.format;
    }
    return driver;
}

bool BridgeDriver::ChangeSource(const std::string& sourceId, VideoFormat want, AVRational rate,
                                bool forCapture, CaptureError& error) {
    const std::string current = SourceId();
    const std::string next = sourceId.empty() ? current : sourceId;
    const VideoFormat previous = Format();
    feed_.reset(); // a device opens once: close it before opening it anew
    std::string text;
    if (auto feed = OpenAt(next, want, rate, forCapture, text)) {
        feed_ = std::move(feed);
        sourceId_ = next;
        atCaptureRate_ = forCapture;
        return true;
    }
    std::string again;
    sourceId_ = current;
    feed_ = OpenVideoFeed(sourceId_, previous, again); // null when it is gone too
    error = {IDS_CAP_VIDEO_OPEN_ERROR, text};
    return false;
}

VideoFormat BridgeDriver::Format() const {
    if (feed_) last_ = feed_->Format();
    return last_;
}

std::vector<VideoFormat> BridgeDriver::OfferedFormats() const {
    if (!feed_) return {};
    const SourceKind* kind = SourceKindOf(sourceId_);
    return kind ? kind->OfferedFormats(*feed_) : feed_->OfferedFormats();
}

std::optional<AVRational> BridgeDriver::RateForCapture(AVRational captureRate) const {
    const SourceKind* kind = SourceKindOf(sourceId_);
    if (!kind) return std::nullopt;
    return kind->RateForCapture(feed_.get(), captureRate);
}

bool BridgeDriver::ResumeOwnRate(bool& reopened, CaptureError& error) {
    // A source that failed during the capture is not opened here: the capture reports it.
    reopened = atCaptureRate_ && feed_ && feed_->Failure().empty();
    if (!reopened) return true;
    return ChangeSource(SourceId(), Format(), AVRational{0, 1}, false, error);
}

std::vector<SourceInfo> BridgeDriver::Sources() const {
    return ListVideoSources();
}

bool BridgeDriver::ApplySourceChoice(const SourceChoice& choice, AVRational rate,
                                     std::optional<std::string>& changedTo,
                                     CaptureError& error) {
    bool changed = choice.controlsChanged;
    for (const SourceControl& c : choice.controls) {
        if (!c.Settable()) continue;
        const auto before = SourceControls(choice.sourceId);
        const auto it = std::find_if(before.begin(), before.end(),
                                     [&](const SourceControl& b) { return b.name == c.name; });
        if (it != before.end() && it->value == c.value) continue;
        std::string text;
        if (!SetSourceControl(choice.sourceId, c.name, c.value, text)) {
            error = {IDS_CAP_INFO, text};
            return false;
        }
        changed = true;
    }
    // A source that failed (a camera unplugged) is opened anew when the user chooses it again.
    const bool failed = !feed_ || !feed_->Failure().empty();
    if (choice.sourceId != SourceId() || failed ||
        (changed && SourceControlsNeedReopen(choice.sourceId))) {
        if (!ChangeSource(choice.sourceId, Format(), rate, false, error)) return false;
        changedTo = choice.sourceId;
    }
    return true;
}

std::unique_ptr<CaptureSession> BridgeDriver::StartCapture(const CaptureRequest& request,
                                                           CaptureCounters& counters,
                                                           CaptureError& error) {
    if (!feed_) {
        error = {IDS_CAP_VIDEO_OPEN_ERROR, "The video source " + sourceId_ + " is not open."};
        return nullptr;
    }
    // The vfw:: is needed, as the bare name would find this member function.
    return vfw::StartCapture(*feed_, request, counters, error);
}

} // namespace glimra::vfw
