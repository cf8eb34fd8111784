// Sequence and single-frame capture, handed to the capture engine.
#include "vfw/capture_window.h"

#include "vfw/capture_input.h"
#include "vfw/preview_widget.h"

namespace glimra::vfw {

LRESULT CaptureWindow::Sequence(bool toFile) {
    if (!connection_ || Capturing() || singleFrame_) return FALSE;
    (void)toFile;
    if (!HasFrames()) { // a scripted driver without frames: a capture of no frames
        counters_.frames = 0;
        counters_.dropped = 0;
        counters_.waveSamples = 0;
        counters_.elapsedMs = connection_->scripted->captureElapsedMs;
        capturedOnce_ = true;
        return TRUE;
    }
    // Sequence capture belongs to the capture engine, which is not in the build yet.
    ReportError(IDS_CAP_AVI_INIT_ERROR, "Sequence capture is not available yet.");
    return FALSE;
}

LRESULT CaptureWindow::StopCapture(bool abort) {
    if (!session_) return FALSE;
    if (abort)
        session_->Abort();
    else
        session_->Stop();
    return TRUE;
}

LRESULT CaptureWindow::SingleFrameOpen() {
    if (!connection_ || Capturing() || singleFrame_) return FALSE;
    if (!HasFrames()) return TRUE;
    // Single-frame capture belongs to the capture engine, which is not in the build yet.
    ReportError(IDS_CAP_AVI_INIT_ERROR, "Single-frame capture is not available yet.");
    return FALSE;
}

LRESULT CaptureWindow::SingleFrame() {
    if (!connection_) return FALSE;
    return HasFrames() ? FALSE : TRUE;
}

LRESULT CaptureWindow::SingleFrameClose() {
    if (!connection_) return FALSE;
    return HasFrames() ? FALSE : TRUE;
}

void CaptureWindow::DeliverCaptureErrors() {
    if (!session_) return;
    for (const CaptureError& error : session_->TakeErrors())
        ReportError(error.id, error.text);
}

void CaptureWindow::FinishCapture() {
    if (!session_) return;
    session_->Join();
    DeliverCaptureErrors();
    session_.reset();
    counters_.capturing = false;
    if (widget_) widget_->SetProgress(QString());
}

void CaptureWindow::UpdateProgress() {
    if (!widget_) return;
    widget_->SetProgress(QString("Capturing: %1 frames, %2 dropped, %3 s\nPress Escape to stop")
                             .arg(counters_.frames.load())
                             .arg(counters_.dropped.load())
                             .arg(counters_.elapsedMs.load() / 1000.0, 0, 'f', 1));
}

} // namespace glimra::vfw
