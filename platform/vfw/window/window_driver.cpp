// Connecting the driver, its answers, the video format, and the preview.
#include "vfw/window/capture_window.h"

#include "vfw/capture_ext.h"
#include "vfw/engine/capture_rules.h"
#include "vfw/window/records.h"
#include "vfw/window/video_header.h"

#include <algorithm>

namespace glimra::vfw {

void CaptureWindow::FeedChanged() {
    connection_.FeedChanged();
    preview_.Forget();
    frames_.Forget();
}

bool CaptureWindow::ChangeSource(const std::string& sourceId, VideoFormat want, bool forCapture) {
    if (!connection_.Connected()) return false;
    CaptureError error{};
    const bool changed =
        connection_.ChangeSource(sourceId, want, capture_.Rate(), forCapture, error);
    FeedChanged();
    if (!changed) {
        ReportError(error.id, error.text);
        return false;
    }
    return true;
}

LRESULT CaptureWindow::Connect(WPARAM index) {
    if (Capturing()) return FALSE;
    if (connection_.Connected()) Disconnect();
    CaptureError error{};
    const bool connected = connection_.Connect(index, capture_.Rate(), error);
    if (error.id != 0) ReportError(error.id, error.text);
    if (!connected) return FALSE;
    lifecycle_.Move(WindowEvent::Connect);
    FeedChanged();
    preview_.Off();
    StartTimer();
    // A driver whose source did not open stays connected without a picture, so that Source
    // and Format can choose another, yet the connection asked for failed.
    return error.id == 0 ? TRUE : FALSE;
}

LRESULT CaptureWindow::Disconnect() {
    if (!connection_.Connected()) return FALSE;
    if (lifecycle_.CaptureHere()) { // the capture's message disconnects once it has ended
        capture_.StopSession();
        if (lifecycle_.Allows(WindowEvent::Disconnect)) lifecycle_.Move(WindowEvent::Disconnect);
        return TRUE;
    }
    if (lifecycle_.CaptureOnWorker()) {
        capture_.StopSession();
        FinishCapture(); // its callbacks may have disconnected already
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

LRESULT CaptureWindow::GetDriverText(UINT msg, WPARAM size, LPARAM buffer) {
    if (!connection_.Connected() || !buffer || size == 0) return FALSE;
    const auto driver = connection_.Answering();
    const std::string text = msg == WM_CAP_DRIVER_GET_NAME ? driver->Name() : driver->Version();
    return CopyTextOut(text, reinterpret_cast<char*>(buffer), size) ? TRUE : FALSE;
}

LRESULT CaptureWindow::GetDriverCaps(WPARAM size, LPARAM buffer) {
    if (!connection_.Connected() || !buffer || size < sizeof(CAPDRIVERCAPS)) return FALSE;
    CAPDRIVERCAPS caps{};
    caps.wDeviceIndex = 0;
    caps.fHasOverlay = connection_.Driver().OverlayInUse();
    caps.fHasDlgVideoSource = TRUE;
    caps.fHasDlgVideoFormat = TRUE;
    caps.fHasDlgVideoDisplay = caps.fHasOverlay;
    caps.fCaptureInitialized = TRUE;
    caps.fDriverSuppliesPalettes = FALSE;
    CopyOut(&caps, sizeof caps, reinterpret_cast<void*>(buffer), size);
    return TRUE;
}

LRESULT CaptureWindow::GetVideoFormat(WPARAM size, LPARAM buffer) {
    if (!connection_.Connected()) return 0;
    if (!buffer) return sizeof(BITMAPINFOHEADER); // the size the sender needs
    if (size < sizeof(BITMAPINFOHEADER)) return FALSE;
    const BITMAPINFOHEADER header = HeaderFor(connection_.Format());
    CopyOut(&header, sizeof header, reinterpret_cast<void*>(buffer), size);
    return sizeof header;
}

LRESULT CaptureWindow::SetVideoFormat(WPARAM size, LPARAM buffer) {
    if (!connection_.Connected() || !buffer || size < sizeof(BITMAPINFOHEADER) || Capturing())
        return FALSE;
    BITMAPINFOHEADER header;
    CopyIn(&header, sizeof header, reinterpret_cast<const void*>(buffer), size);
    int width = 0, height = 0;
    if (auto refused = CheckVideoHeader(header, width, height)) {
        ReportError(refused->id, refused->text);
        return FALSE;
    }
    const auto pixelFormat = PixelFormatFor(header);
    if (!pixelFormat) {
        ReportError(IDS_CAP_VIDEO_OPEN_ERROR,
                    "The video format of " + std::to_string(header.biBitCount) +
                        " bits, compression " + std::to_string(header.biCompression) +
                        ", is not one the driver delivers.");
        return FALSE;
    }
    VideoFormat want = connection_.Format();
    want.width = width;
    want.height = height;
    want.pixelFormat = *pixelFormat;
    want.layoutAsked = true;
    if (!ChangeSource(std::string(), want)) return FALSE;
    const VideoFormat now = connection_.Format();
    if (now.width == want.width && now.height == want.height && now.pixelFormat == want.pixelFormat)
        return TRUE;
    // The source took the nearest it offers instead.
    ReportError(IDS_CAP_VIDEO_OPEN_ERROR, "The video format " + DescribeFormat(want) +
                                              " is not one the source delivers; it delivers " +
                                              DescribeFormat(now) + ".");
    return FALSE;
}

void CaptureWindow::StartTimer() {
    preview_.StartTimer(hwnd_);
}

void CaptureWindow::Tick() {
    if (lifecycle_.Capturing()) {
        if (capture_.AbortRequested()) capture_.StopSession();
        if (lifecycle_.CaptureOnWorker() && !capture_.SessionRunning()) {
            FinishCapture();
        } else if (capture_.SessionRunning()) {
            DeliverCaptureErrors();
            UpdateProgress();
        }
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
    if (auto latest = feed->Latest(); latest && !preview_.Shown(*latest)) {
        ShowFrame(*latest);
        CallFrameCallback(*latest);
    }
}

void CaptureWindow::ShowFrame(const SourceFrame& frame) {
    preview_.Show(frame);
    frames_.Keep(frame);
}

} // namespace glimra::vfw
