#include "vfw/window/connection.h"

#include "vfw/drivers/driver_registry.h"
#include "vfw/drivers/video_feed.h"

namespace glimra::vfw {

bool DriverConnection::Connect(WPARAM index, AVRational captureRate, CaptureError& error) {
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
    failureReported_ = false;
    return true;
}

void DriverConnection::Disconnect() {
    driver_.reset();
    entry_.reset();
}

bool DriverConnection::ChangeSource(const std::string& sourceId, VideoFormat want,
                                    AVRational captureRate, bool forCapture,
                                    CaptureError& error) {
    if (!driver_->ChangeSource(sourceId, want, captureRate, forCapture, error)) return false;
    wantFormat_ = Format();
    return true;
}

bool DriverConnection::ApplySourceChoice(const SourceChoice& choice, AVRational captureRate,
                                         std::optional<std::string>& changedTo,
                                         CaptureError& error) {
    if (!driver_->ApplySourceChoice(choice, captureRate, changedTo, error)) return false;
    if (changedTo) {
        wantFormat_ = Format();
        chosenSource_ = *changedTo;
    }
    return true;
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
    if (!feed || feed->Returns() == returnsSeen_) return false;
    returnsSeen_ = feed->Returns();
    failureReported_ = false;
    return true;
}

std::optional<std::string> DriverConnection::NewFailure() {
    VideoFeed* feed = Feed();
    if (!feed || failureReported_) return std::nullopt;
    std::string failure = feed->Failure();
    if (failure.empty()) return std::nullopt;
    failureReported_ = true;
    return failure;
}

} // namespace glimra::vfw
