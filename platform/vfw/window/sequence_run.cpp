// A sequence capture run, stopped and finished; single-frame capture.
#include "vfw/window/sequence_capture.h"

#include "vfw/dialogs/driver_dialogs.h"
#include "win/winapi.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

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

LRESULT SequenceCapture::Run(bool toFile, const CaptureJobs& jobs) {
    DriverConnection& connection = jobs.connection;
    Lifecycle& lifecycle = jobs.window.lifecycle;
    if (!connection.Feed()) { // a driver without frames in memory: a capture of no frames
        CaptureNothing(connection.CaptureElapsedMs().value_or(0));
        return TRUE;
    }
    if (const auto rate = connection.RateForCapture(Rate());
        rate && !SameRate(connection.Format().frameRate, *rate))
        connection.Reopen(std::string(), connection.Format(), Rate(), true, jobs.window.error);
    if (!connection.Connected() || !connection.Feed() || lifecycle.Destroyed()) return FALSE;
    const CAPTUREPARMS setup = setup_;
    if (setup.fMakeUserHitOKToCapture &&
        (!ConfirmCapture() || lifecycle.Destroyed() || !connection.Connected()))
        return FALSE;

    CaptureRequest request =
        Request(toFile ? jobs.file.Path() : std::string(), connection.Format());
    request.setup = setup; // as confirmed, whatever the dialog's messages changed meanwhile
    request.preallocatedBytes = toFile ? jobs.file.PreallocatedFor(request.path) : 0;
    request.taps = jobs.callbacks.Taps(jobs.window.hwnd);

    CaptureError error{};
    auto session = connection.StartCapture(request, counters_, error);
    if (!session) {
        jobs.window.error(error.id, error.text);
        return FALSE;
    }
    // From here the capture belongs to this message until it runs on its worker: a callback
    // that destroys the window or disconnects only asks it to end.
    Begin(std::move(session), !setup.fYield);
    lifecycle.Move(WindowEvent::StartHere);
    jobs.window.status(IDS_CAP_STAT_CAP_INIT, "Capture start");
    if (lifecycle.CaptureMustEnd()) {
        const bool driverGone = lifecycle.State() == WindowState::Stopping;
        FinishHere(jobs);
        if (driverGone && !lifecycle.Destroyed()) {
            jobs.window.error(IDS_CAP_DRIVER_ERROR,
                              "The capture ended as it started: its driver was disconnected.");
            return FALSE;
        }
        return failed_ ? FALSE : TRUE;
    }
    if (setup.fYield) {
        session_->RunOnThread();
        lifecycle.Move(WindowEvent::MoveToWorker);
        UpdateProgress(jobs, true);
        return TRUE;
    }
    UpdateProgress(jobs, true);
    // The window is pumped between frames (the preview and the progress painted, the abort keys
    // taken). The turns keep to a fixed beat rather than counting from the last one, so that
    // frames coming about as often as the preview rate are all shown, not every other one.
    const auto pumpEvery = jobs.preview.PumpBeat();
    auto nextPump = std::chrono::steady_clock::time_point();
    session_->RunHere([this, &jobs, &lifecycle, pumpEvery, &nextPump] {
        if (const auto now = std::chrono::steady_clock::now(); now >= nextPump) {
            nextPump = now - nextPump >= pumpEvery ? now + pumpEvery : nextPump + pumpEvery;
            // The preview's turn comes with the beat, not only when its timer is due as well.
            if (jobs.preview.Previewing()) jobs.tick();
            ProcessPendingMessages();
        }
        // The program asked to end (its main window closed, SIGTERM): the capture ends as Stop
        // ends it, and the program then ends as it was asked to.
        return !(lifecycle.CaptureMustEnd() || AbortRequested() || QuitRequested());
    });
    FinishHere(jobs);
    return failed_ ? FALSE : TRUE;
}

void SequenceCapture::FinishHere(const CaptureJobs& jobs) {
    const WindowState asked = jobs.window.lifecycle.State();
    Finish(jobs);
    jobs.ended(asked);
}

LRESULT SequenceCapture::End(bool abort) {
    if (abort)
        session_->Abort();
    else
        session_->Stop();
    return TRUE;
}

void SequenceCapture::Pulse(const CaptureJobs& jobs) {
    if (AbortRequested()) StopSession();
    if (jobs.window.lifecycle.CaptureOnWorker() && !SessionRunning()) {
        Finish(jobs);
    } else if (SessionRunning()) {
        DeliverErrors(jobs);
        UpdateProgress(jobs);
    }
}

void SequenceCapture::DeliverErrors(const CaptureJobs& jobs) {
    if (!session_) return;
    for (const CaptureError& error : session_->TakeErrors())
        ReportError(error, jobs);
}

void SequenceCapture::ReportError(const CaptureError& error, const CaptureJobs& jobs) {
    if (error.id == IDS_CAP_FILE_WRITE_ERROR || error.id == IDS_CAP_NODISKSPACE)
        failed_ = true;
    else if (error.id == IDS_CAP_DRIVER_ERROR && jobs.connection.Connected())
        jobs.connection.FailureTold();
    jobs.window.error(error.id, error.text);
}

void SequenceCapture::Finish(const CaptureJobs& jobs) {
    if (!session_) return;
    const auto errors = Join();
    if (const auto elapsed = jobs.connection.CaptureElapsedMs()) counters_.elapsedMs = *elapsed;
    jobs.window.lifecycle.Move(WindowEvent::CaptureEnded);
    jobs.connection.ResumeOwnRate(jobs.window.error);
    jobs.preview.ShowProgress(std::string());
    // Told last: each callback may end the window or its driver.
    for (const CaptureError& error : errors)
        ReportError(error, jobs);
    jobs.window.status(IDS_CAP_END, "Capture end");
}

void SequenceCapture::UpdateProgress(const CaptureJobs& jobs, bool now) {
    if (jobs.preview.ProgressTurn(now)) jobs.preview.ShowProgress(ProgressText());
}

LRESULT SequenceCapture::OpenSingle(const CaptureJobs& jobs) {
    VideoFeed* feed = jobs.connection.Feed();
    if (!feed) return TRUE;
    CaptureError error{};
    singleFrame_ = OpenSingleFrameFile(jobs.file.Path(), feed->Format(), codec_, error);
    if (!singleFrame_) {
        jobs.window.error(error.id, error.text);
        return FALSE;
    }
    lastSingleFrame_ = -1;
    counters_.Reset();
    capturedOnce_ = true;
    return TRUE;
}

LRESULT SequenceCapture::AddSingle(const CaptureJobs& jobs) {
    VideoFeed* feed = jobs.connection.Feed();
    if (!feed) return TRUE;
    if (!singleFrame_) return FALSE;
    auto frame = FrameStore::Await(*feed, lastSingleFrame_, {}, jobs.window.error);
    if (!frame) return FALSE;
    CaptureError error{};
    if (!singleFrame_->Append(*frame, error)) {
        jobs.window.error(error.id, error.text);
        return FALSE;
    }
    lastSingleFrame_ = frame->number;
    counters_.frames = singleFrame_->Frames();
    jobs.frames.Show(*frame, jobs.preview);
    return TRUE;
}

LRESULT SequenceCapture::CloseSingle(const CaptureJobs& jobs) {
    if (!jobs.connection.Feed()) return TRUE;
    if (!singleFrame_) return FALSE;
    const auto file = std::move(singleFrame_);
    CaptureError error{};
    if (!file->Close(error)) {
        jobs.window.error(error.id, error.text);
        return FALSE;
    }
    return TRUE;
}

} // namespace glimra::vfw
