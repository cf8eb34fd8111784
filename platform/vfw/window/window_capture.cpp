// Sequence and single-frame capture, run by the driver on its feed.
#include "vfw/window/capture_window.h"

#include "vfw/dialogs/driver_dialogs.h"
#include "win/winapi.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>

namespace glimra::vfw {

namespace {

bool ConfirmCapture() {
    QDialog dialog;
    dialog.setWindowTitle("Capture");
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel("Select OK to start capturing video.", &dialog));
    auto* buttons = NewOkCancelButtons(dialog);
    layout->addWidget(buttons);
    return RunDriverDialog(dialog) == QDialog::Accepted;
}

bool SameRate(AVRational have, AVRational want) {
    return std::abs(av_q2d(have) - av_q2d(want)) <= av_q2d(want) * 0.001;
}

} // namespace

LRESULT CaptureWindow::Sequence(bool toFile) {
    if (!connection_.Connected()) return FALSE;
    if (Capturing() || capture_.SingleFrameOpen()) {
        // The capture that runs goes on; the sender learns why nothing started.
        ReportError(IDS_CAP_RECORDING_ERROR,
                    "A capture is already running in this window; it was not started again.");
        return FALSE;
    }
    if (!connection_.Feed()) { // a driver without frames in memory: a capture of no frames
        capture_.CaptureNothing(connection_.Driver().CaptureElapsedMs().value_or(0));
        return TRUE;
    }
    if (const auto rate = connection_.Driver().RateForCapture(capture_.Rate());
        rate && !SameRate(connection_.Format().frameRate, *rate))
        ChangeSource(std::string(), connection_.Format(), true);
    if (!connection_.Connected() || !connection_.Feed() || lifecycle_.Destroyed()) return FALSE;
    const CAPTUREPARMS setup = capture_.Setup();
    if (setup.fMakeUserHitOKToCapture &&
        (!ConfirmCapture() || lifecycle_.Destroyed() || !connection_.Connected()))
        return FALSE;

    CaptureRequest request =
        capture_.Request(toFile ? file_.Path() : std::string(), connection_.Format());
    request.setup = setup; // as confirmed, whatever the dialog's messages changed meanwhile
    request.preallocatedBytes = toFile ? file_.PreallocatedFor(request.path) : 0;
    request.taps = callbacks_.Taps(hwnd_);

    CaptureError error{};
    auto session = connection_.Driver().StartCapture(request, capture_.Counters(), error);
    if (!session) {
        ReportError(error.id, error.text);
        return FALSE;
    }
    // From here the capture belongs to this message until it runs on its worker: a callback
    // that destroys the window or disconnects only asks it to end.
    capture_.Begin(std::move(session), !setup.fYield);
    lifecycle_.Move(WindowEvent::StartHere);
    ReportStatus(IDS_CAP_STAT_CAP_INIT, "Capture start");
    if (lifecycle_.CaptureMustEnd()) {
        const bool driverGone = lifecycle_.State() == WindowState::Stopping;
        FinishCaptureHere();
        if (driverGone && !lifecycle_.Destroyed()) {
            ReportError(IDS_CAP_DRIVER_ERROR,
                        "The capture ended as it started: its driver was disconnected.");
            return FALSE;
        }
        return capture_.Failed() ? FALSE : TRUE;
    }
    if (setup.fYield) {
        capture_.Session().RunOnThread();
        lifecycle_.Move(WindowEvent::MoveToWorker);
        UpdateProgress(true);
        return TRUE;
    }
    UpdateProgress(true);
    // The window is pumped between frames (the preview and the progress painted, the abort keys
    // taken). The turns keep to a fixed beat rather than counting from the last one, so that
    // frames coming about as often as the preview rate are all shown, not every other one.
    const auto pumpEvery = preview_.PumpBeat();
    auto nextPump = std::chrono::steady_clock::time_point();
    capture_.Session().RunHere([this, pumpEvery, &nextPump] {
        if (const auto now = std::chrono::steady_clock::now(); now >= nextPump) {
            nextPump = now - nextPump >= pumpEvery ? now + pumpEvery : nextPump + pumpEvery;
            // The preview's turn comes with the beat, not only when its timer is due as well.
            if (preview_.Previewing()) Tick();
            ProcessPendingMessages();
        }
        // The program asked to end (its main window closed, SIGTERM): the capture ends as Stop
        // ends it, and the program then ends as it was asked to.
        return !(lifecycle_.CaptureMustEnd() || capture_.AbortRequested() || QuitRequested());
    });
    FinishCaptureHere();
    return capture_.Failed() ? FALSE : TRUE;
}

void CaptureWindow::FinishCaptureHere() {
    const WindowState asked = lifecycle_.State();
    FinishCapture();
    if (asked == WindowState::DestroyedCapturingHere)
        Release();
    else if (asked == WindowState::Stopping && connection_.Connected())
        DropDriver();
}

LRESULT CaptureWindow::StopCapture(bool abort) {
    if (!lifecycle_.Capturing()) return FALSE;
    if (abort)
        capture_.Session().Abort();
    else
        capture_.Session().Stop();
    return TRUE;
}

LRESULT CaptureWindow::SingleFrameOpen() {
    if (!connection_.Connected() || Capturing() || capture_.SingleFrameOpen()) return FALSE;
    VideoFeed* feed = connection_.Feed();
    if (!feed) return TRUE;
    CaptureError error{};
    if (!capture_.OpenSingleFrame(file_.Path(), feed->Format(), error)) {
        ReportError(error.id, error.text);
        return FALSE;
    }
    return TRUE;
}

LRESULT CaptureWindow::SingleFrame() {
    if (!connection_.Connected()) return FALSE;
    VideoFeed* feed = connection_.Feed();
    if (!feed) return TRUE;
    if (!capture_.SingleFrameOpen()) return FALSE;
    auto frame = FrameStore::Await(*feed, capture_.LastSingleFrame(), {}, Reporter());
    if (!frame) return FALSE;
    CaptureError error{};
    if (!capture_.AppendSingleFrame(*frame, error)) {
        ReportError(error.id, error.text);
        return FALSE;
    }
    ShowFrame(*frame);
    return TRUE;
}

LRESULT CaptureWindow::SingleFrameClose() {
    if (!connection_.Connected()) return FALSE;
    if (!connection_.Feed()) return TRUE;
    if (!capture_.SingleFrameOpen()) return FALSE;
    CaptureError error{};
    if (!capture_.CloseSingleFrame(error)) {
        ReportError(error.id, error.text);
        return FALSE;
    }
    return TRUE;
}

void CaptureWindow::DeliverCaptureErrors() {
    if (!capture_.HasSession()) return;
    for (const CaptureError& error : capture_.Session().TakeErrors()) ReportCaptureError(error);
}

void CaptureWindow::ReportCaptureError(const CaptureError& error) {
    if (error.id == IDS_CAP_FILE_WRITE_ERROR || error.id == IDS_CAP_NODISKSPACE)
        capture_.FileFailed();
    else if (error.id == IDS_CAP_DRIVER_ERROR && connection_.Connected())
        connection_.FailureTold();
    ReportError(error.id, error.text);
}

void CaptureWindow::FinishCapture() {
    if (!capture_.HasSession()) return;
    const auto errors = capture_.End();
    if (connection_.Connected())
        if (const auto elapsed = connection_.Driver().CaptureElapsedMs())
            capture_.Counters().elapsedMs = *elapsed;
    lifecycle_.Move(WindowEvent::CaptureEnded);
    bool reopened = false;
    CaptureError resumeError{};
    if (connection_.Connected() && !connection_.Driver().ResumeOwnRate(reopened, resumeError))
        ReportError(resumeError.id, resumeError.text);
    if (reopened) FeedChanged();
    preview_.ShowProgress(std::string(), true);
    // Told last: each callback may end the window or its driver.
    for (const CaptureError& error : errors) ReportCaptureError(error);
    ReportStatus(IDS_CAP_END, "Capture end");
}

void CaptureWindow::UpdateProgress(bool now) {
    preview_.ShowProgress(capture_.ProgressText(), now);
}

} // namespace glimra::vfw
