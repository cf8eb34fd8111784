/*
 * Holds the connected driver together with the source and format the next connection will ask for.
 * Connecting passes those wishes to the driver's entry; later changes go through the driver, and
 * what took effect is written back so that a reconnection asks for the same. Connecting and
 * reopening end in FeedChanged, which resets the failure and return tracking and tells the owner.
 * NewReturn and NewFailure are polled and compare the feed with that tracking, so that an event is
 * not told twice.
 */
#include "vfw/window/connection.h"

#include "vfw/drivers/driver_registry.h"
#include "vfw/drivers/video_feed.h"

namespace glimra::vfw {

bool DriverConnection::Connect(WPARAM index, AVRational captureRate, CaptureError& error) {
    // The old driver goes first, so a failed call, even one with a bad index, leaves the window
    // unconnected.
    Disconnect();
    auto entry = DriverAt(static_cast<UINT>(index));
    if (!entry) {
        error = {IDS_CAP_VIDEO_OPEN_ERROR,
                 "There is no capture driver " + std::to_string(index) +
                     ": this system has driver 0 only, the bridge to its video sources."};
        return false;
    }
    auto driver = entry->Connect({chosenSource_, wantFormat_, captureRate}, error);
    if (!driver) return false;
    entry_ = std::move(entry);
    driver_ = std::move(driver);
    FeedChanged();
    return true;
}

void DriverConnection::Disconnect() {
    driver_.reset();
    entry_.reset();
}

void DriverConnection::FeedChanged() {
    failureReported_ = false;
    returnsSeen_ = 0;
    if (feedChanged_) feedChanged_();
}

bool DriverConnection::Reopen(const std::string& sourceId, VideoFormat want, AVRational captureRate,
                              bool forCapture, const Reporter& report) {
    if (!driver_) return false;
    CaptureError error{};
    const bool changed = driver_->ChangeSource(sourceId, want, captureRate, forCapture, error);
    // Needed on failure too: the previous source has then been opened again, and frames held from
    // before are out of date.
    FeedChanged();
    if (!changed) {
        report(error.id, error.text);
        return false;
    }
    wantFormat_ = Format();
    return true;
}

bool DriverConnection::ApplySourceChoice(const SourceChoice& choice, AVRational captureRate,
                                         const Reporter& report) {
    std::optional<std::string> changedTo;
    CaptureError error{};
    const bool applied = driver_->ApplySourceChoice(choice, captureRate, changedTo, error);
    // A failed choice counts as a changed feed as well, while a successful one that stays on the
    // same source leaves the held frames and the tracking alone.
    if (changedTo || !applied) FeedChanged();
    if (!applied) {
        report(error.id, error.text);
        return false;
    }
    if (changedTo) {
        wantFormat_ = Format();
        chosenSource_ = *changedTo;
    }
    return true;
}

bool DriverConnection::ChooseFormat(const VideoFormat& format, AVRational captureRate,
                                    const Reporter& report) {
    // Stored before reopening, so the choice stands for the next connection even with no driver or
    // after a failure. On success Reopen replaces it with the format the driver really has.
    wantFormat_ = format;
    return Reopen(std::string(), format, captureRate, false, report);
}

LRESULT DriverConnection::TakeSource(const std::string& id, AVRational captureRate,
                                     const Reporter& report) {
    if (id.empty()) {
        report(IDS_CAP_VIDEO_OPEN_ERROR, "No video source was given.");
        return FALSE;
    }
    // With a driver connected, the id is kept only if the source opens; without one it is kept
    // untried until the next connection.
    if (driver_ && !Reopen(id, Format(), captureRate, false, report)) return FALSE;
    chosenSource_ = id;
    return TRUE;
}

void DriverConnection::ResumeOwnRate(const Reporter& report) {
    if (!driver_) return;
    bool reopened = false;
    CaptureError error{};
    if (!driver_->ResumeOwnRate(reopened, error)) report(error.id, error.text);
    // Checked whether or not the call succeeded, since the two results are separate.
    if (reopened) FeedChanged();
}

std::optional<DWORD> DriverConnection::CaptureElapsedMs() const {
    return driver_ ? driver_->CaptureElapsedMs() : std::nullopt;
}

std::optional<WAVEFORMATEX> DriverConnection::AudioFormat() const {
    return driver_ ? driver_->AudioFormat() : std::nullopt;
}

std::optional<bool> DriverConnection::TakeAudioFormat(const WAVEFORMATEX& format) {
    return driver_ ? driver_->TakeAudioFormat(format) : std::nullopt;
}

std::string DriverConnection::SourceId() const {
    if (driver_) return driver_->SourceId();
    return chosenSource_.empty() ? DefaultVideoSource() : chosenSource_;
}

std::shared_ptr<DriverEntry> DriverConnection::Answering() const {
    return entry_ ? entry_ : DriverAt(0);
}

bool DriverConnection::NewReturn() {
    VideoFeed* feed = Feed();
    // Compares counts rather than events, so returns between two polls merge: a count going from 2
    // to 4 gives one true.
    if (!feed || feed->Returns() == returnsSeen_) return false;
    returnsSeen_ = feed->Returns();
    failureReported_ = false;
    // A camera back at another node is opened there by the next connection too.
    if (!chosenSource_.empty()) chosenSource_ = driver_->SourceId();
    return true;
}

std::optional<std::string> DriverConnection::NewFailure() {
    VideoFeed* feed = Feed();
    if (!feed || failureReported_) return std::nullopt;
    std::string failure = feed->Failure();
    // No failure yet leaves the flag down, so one that comes later is still told.
    if (failure.empty()) return std::nullopt;
    failureReported_ = true;
    return failure;
}

} // namespace glimra::vfw
