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

LRESULT SequenceCapture::Run(bool toFile) {
    Lifecycle& lifecycle = window_.Life();
    if (!connection_.Feed()) { // a driver without frames in memory: a capture of no frames
        CaptureNothing(connection_.CaptureElapsedMs().value_or(0));
        return TRUE;
    }
    if (const auto rate = connection_.RateForCapture(Rate());
        rate && !SameRate(connection_.Format().frameRate, *rate))
        connection_.Reopen(std::string(), connection_.Format(), Rate(), true, window_.Errors());
    if (!connection_.Connected() || !connection_.Feed() || lifecycle.Destroyed()) return FALSE;
    const CAPTUREPARMS setup = setup_;
    const FramePeriod period = period_;
    if (setup.fMakeUserHitOKToCapture &&
        (!ConfirmCapture() || lifecycle.Destroyed() || !connection_.Connected()))
        return FALSE;

    CaptureRequest request = Request(toFile ? file_.Path() : std::string(), connection_.Format());
    // As confirmed, whatever the dialog's messages changed meanwhile.
    request.setup = setup;
    request.period = period;
    request.preallocatedBytes = toFile ? file_.PreallocatedFor(request.path) : 0;
    request.taps = callbacks_.Taps(window_.Handle());

    CaptureError error{};
    auto session = connection_.StartCapture(request, counters_, error);
    if (!session) {
        window_.Error(error.id, error.text);
        return FALSE;
    }
    // From here the capture belongs to this message until it runs on its worker: a callback
    // that destroys the window or disconnects only asks it to end.
    Begin(std::move(session), !setup.fYield);
    lifecycle.Move(WindowEvent::StartHere);
    window_.Status(IDS_CAP_STAT_CAP_INIT, "Capture start");
    if (lifecycle.CaptureMustEnd()) {
        const bool driverGone = lifecycle.State() == WindowState::Stopping;
        FinishHere();
        if (driverGone && !lifecycle.Destroyed()) {
            window_.Error(IDS_CAP_DRIVER_ERROR,
                          "The capture ended as it started: its driver was disconnected.");
            return FALSE;
        }
        return failed_ ? FALSE : TRUE;
    }
    if (setup.fYield) {
        session_->RunOnThread();
        lifecycle.Move(WindowEvent::MoveToWorker);
        UpdateProgress(true);
        return TRUE;
    }
    UpdateProgress(true);
    // The window is pumped between frames (the preview and the progress painted, the abort keys
    // taken). The turns keep to a fixed beat rather than counting from the last one, so that
    // frames coming about as often as the preview rate are all shown, not every other one.
    const auto pumpEvery = preview_.PumpBeat();
    auto nextPump = std::chrono::steady_clock::time_point();
    session_->RunHere([this, &lifecycle, pumpEvery, &nextPump] {
        if (const auto now = std::chrono::steady_clock::now(); now >= nextPump) {
            nextPump = now - nextPump >= pumpEvery ? now + pumpEvery : nextPump + pumpEvery;
            // The preview's turn comes with the beat, not only when its timer is due as well.
            if (preview_.Previewing()) tick_();
            ProcessPendingMessages();
        }
        // The program asked to end (its main window closed, SIGTERM): the capture ends as Stop
        // ends it, and the program then ends as it was asked to.
        return !(lifecycle.CaptureMustEnd() || AbortRequested() || QuitRequested());
    });
    FinishHere();
    return failed_ ? FALSE : TRUE;
}

void SequenceCapture::FinishHere() {
    const WindowState asked = window_.Life().State();
    Finish();
    ended_(asked);
}

LRESULT SequenceCapture::End(bool abort) {
    if (abort)
        session_->Abort();
    else
        session_->Stop();
    return TRUE;
}

void SequenceCapture::Pulse() {
    if (AbortRequested()) StopSession();
    if (window_.Life().CaptureOnWorker() && !SessionRunning()) {
        Finish();
    } else if (SessionRunning()) {
        DeliverErrors();
        UpdateProgress();
    }
}

void SequenceCapture::DeliverErrors() {
    if (!session_) return;
    for (const CaptureError& notice : session_->TakeNotices())
        window_.Status(notice.id, notice.text);
    for (const CaptureError& error : session_->TakeErrors())
        ReportError(error);
}

void SequenceCapture::ReportError(const CaptureError& error) {
    if (error.id == IDS_CAP_FILE_WRITE_ERROR || error.id == IDS_CAP_NODISKSPACE)
        failed_ = true;
    else if (error.id == IDS_CAP_DRIVER_ERROR && connection_.Connected())
        connection_.FailureTold();
    window_.Error(error.id, error.text);
}

void SequenceCapture::Finish() {
    if (!session_) return;
    std::vector<CaptureError> notices;
    const auto errors = Join(notices);
    if (const auto elapsed = connection_.CaptureElapsedMs()) counters_.elapsedMs = *elapsed;
    window_.Life().Move(WindowEvent::CaptureEnded);
    connection_.ResumeOwnRate(window_.Errors());
    preview_.ShowProgress(std::string(), true);
    // Told last: each callback may end the window or its driver.
    for (const CaptureError& notice : notices)
        window_.Status(notice.id, notice.text);
    for (const CaptureError& error : errors)
        ReportError(error);
    window_.Status(IDS_CAP_END, "Capture end");
}

void SequenceCapture::UpdateProgress(bool now) {
    preview_.ShowProgress(ProgressText(), now);
}

LRESULT SequenceCapture::OpenSingle() {
    VideoFeed* feed = connection_.Feed();
    if (!feed) return TRUE;
    CaptureError error{};
    singleFrame_ = OpenSingleFrameFile(file_.Path(), feed->Format(), codec_, error);
    if (!singleFrame_) {
        window_.Error(error.id, error.text);
        return FALSE;
    }
    lastSingleFrame_ = -1;
    counters_.Reset();
    capturedOnce_ = true;
    return TRUE;
}

LRESULT SequenceCapture::AddSingle() {
    VideoFeed* feed = connection_.Feed();
    if (!feed) return TRUE;
    if (!singleFrame_) return FALSE;
    auto frame = FrameStore::Await(*feed, lastSingleFrame_, window_.Errors());
    if (!frame) return FALSE;
    CaptureError error{};
    if (!singleFrame_->Append(*frame, error)) {
        window_.Error(error.id, error.text);
        return FALSE;
    }
    lastSingleFrame_ = frame->number;
    counters_.frames = singleFrame_->Frames();
    frames_.Show(*frame, preview_);
    return TRUE;
}

LRESULT SequenceCapture::CloseSingle() {
    if (!connection_.Feed()) return TRUE;
    if (!singleFrame_) return FALSE;
    const auto file = std::move(singleFrame_);
    CaptureError error{};
    if (!file->Close(error)) {
        window_.Error(error.id, error.text);
        return FALSE;
    }
    return TRUE;
}

} // namespace glimra::vfw
