// Connecting and disconnecting the driver, and the preview's timer.
#include "vfw/window/capture_window.h"

#include "vfw/capture_ext.h"

namespace glimra::vfw {

LRESULT CaptureWindow::Connect(WPARAM index) {
    if (connection_.Connected()) Disconnect();
    CaptureError error{};
    const bool connected = connection_.Connect(index, capture_.Rate(), error);
    if (error.id != 0) ReportError(error.id, error.text);
    if (!connected) return FALSE;
    lifecycle_.Move(WindowEvent::Connect);
    preview_.Off();
    preview_.StartTimer(hwnd_);
    // A driver whose source did not open stays connected without a picture, so that Source
    // and Format can choose another, yet the connection asked for failed.
    return error.id == 0 ? TRUE : FALSE;
}

LRESULT CaptureWindow::Disconnect() {
    if (lifecycle_.CaptureHere()) { // the capture's message disconnects once it has ended
        capture_.StopSession();
        if (lifecycle_.Allows(WindowEvent::Disconnect)) lifecycle_.Move(WindowEvent::Disconnect);
        return TRUE;
    }
    if (lifecycle_.CaptureOnWorker()) {
        capture_.StopSession();
        capture_.Finish(); // its callbacks may have disconnected already
    }
    DropDriver();
    return TRUE;
}

void CaptureWindow::DropDriver() {
    capture_.DropSingleFrame();
    preview_.StopTimer(hwnd_);
    connection_.Disconnect();
    if (lifecycle_.State() == WindowState::Connected) lifecycle_.Move(WindowEvent::Disconnect);
    preview_.Off();
    frames_.Forget();
    preview_.Clear();
}

void CaptureWindow::Tick() {
    if (lifecycle_.Capturing()) {
        capture_.Pulse();
        if (lifecycle_.Destroyed()) return;
    }
    if (connection_.NewReturn())
        ReportStatus(IDS_CAP_GLIMRA_SOURCE_RETURNED, "The video source delivers again.");
    // While a capture runs, the capture reports its source's failure itself.
    if (const auto failure = lifecycle_.Capturing() ? std::nullopt : connection_.NewFailure()) {
        ReportError(IDS_CAP_DRIVER_ERROR, *failure);
        return;
    }
    VideoFeed* feed = connection_.Feed();
    if (!preview_.Previewing() || !feed) return;
    // A frame callback gets each shown frame's full-size rows: the frame is decoded whole
    // then. Else it comes as small as the preview shows it.
    const CAPVIDEOCALLBACK onFrame = callbacks_.Frame();
    const QSize shown = preview_.ShownSize();
    auto latest = onFrame ? feed->Latest() : feed->LatestShown(shown.width(), shown.height());
    if (latest && !preview_.Shown(*latest)) {
        frames_.Show(*latest, preview_);
        frames_.CallBack(*latest, onFrame, hwnd_);
    }
}

} // namespace glimra::vfw
