/*
 * Holds a driver's registry entry together with the driver opened from it, setting and clearing
 * the two as a pair. A feed's failure is handed out once, until the flag is reset.
 */
#include "vfw/window/connection.h"

#include "vfw/drivers/driver_registry.h"

namespace glimra::vfw {

bool DriverConnection::Connect(WPARAM index, AVRational captureRate, CaptureError& error) {
    // The old driver goes first, so a failed connect leaves the window with none.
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

std::shared_ptr<DriverEntry> DriverConnection::Answering() const {
    return entry_ ? entry_ : DriverAt(0);
}

std::optional<std::string> DriverConnection::NewFailure() {
    VideoFeed* feed = Feed();
    if (!feed || failureReported_) return std::nullopt;
    std::string failure = feed->Failure();
    // An empty text leaves the flag alone, so a failure that comes later is still told.
    if (failure.empty()) return std::nullopt;
    failureReported_ = true;
    return failure;
}

} // namespace glimra::vfw
