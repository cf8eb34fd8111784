// Sequence and single-frame capture, run by the capture engine on the window's feed.
#include "vfw/window/capture_window.h"

#include "vfw/window/capture_input.h"
#include "vfw/dialogs/driver_dialogs.h"
#include "vfw/engine/capture_rules.h"
#include "vfw/drivers/failing_feed.h"
#include "vfw/drivers/video_sources.h"
#include "vfw/files/file_names.h"
#include "vfw/window/preview_widget.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>

extern "C" {
#include <libavutil/rational.h>
}

namespace glimra::vfw {

namespace {

std::string AudioSourceSetting() {
    const char* source = std::getenv("GLIMRA_AUDIO_SOURCE");
    return source ? source : "";
}

bool ConfirmCapture() {
    QDialog dialog;
    dialog.setWindowTitle("Capture");
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel("Select OK to start capturing video.", &dialog));
    auto* buttons = NewOkCancelButtons(dialog);
    layout->addWidget(buttons);
    return RunDriverDialog(dialog) == QDialog::Accepted;
}

} // namespace

bool CaptureWindow::PacedAtCaptureRate(const std::string& sourceId) {
    // The sources we generate or grab ourselves run at the capture's rate; a camera takes the
    // nearest it offers only when a capture runs (see MatchCaptureRate).
    return sourceId == "testpattern" || sourceId == "screen";
}

AVRational CaptureWindow::OpeningRate(const std::string& sourceId, AVRational wanted,
                                      bool atCaptureRate) const {
    if (PacedAtCaptureRate(sourceId)) return CaptureRate();
    if (sourceId.rfind("v4l2:", 0) == 0) return atCaptureRate ? CaptureRate() : AVRational{0, 1};
    return wanted;
}

AVRational CaptureWindow::CaptureRate() const {
    AVRational rate{1'000'000, static_cast<int>(FramePeriodInEffect(setup_.dwRequestMicroSecPerFrame))};
    av_reduce(&rate.num, &rate.den, rate.num, rate.den, 1'000'000);
    return rate;
}

void CaptureWindow::MatchCaptureRate() {
    const VideoFormat format = connection_->feed->Format();
    AVRational want = CaptureRate();
    if (connection_->sourceId.rfind("v4l2:", 0) == 0) {
        VideoFormat atRate = format;
        atRate.frameRate = want;
        want = NearestCameraFormat(connection_->feed->OfferedFormats(), atRate).frameRate;
    } else if (!PacedAtCaptureRate(connection_->sourceId)) {
        return;
    }
    const double have = av_q2d(format.frameRate), wanted = av_q2d(want);
    if (std::abs(have - wanted) <= wanted * 0.001) return;
    ChangeSource(connection_->sourceId, format, true);
}

LRESULT CaptureWindow::Sequence(bool toFile) {
    if (!connection_ || Capturing() || singleFrame_) return FALSE;
    if (!HasFrames()) { // a scripted driver without frames: a capture of no frames
        counters_.frames = 0;
        counters_.dropped = 0;
        counters_.waveSamples = 0;
        counters_.elapsedMs = connection_->scripted->captureElapsedMs;
        capturedOnce_ = true;
        return TRUE;
    }
    MatchCaptureRate();
    if (!connection_ || !connection_->feed) return FALSE;
    if (setup_.fMakeUserHitOKToCapture && (!ConfirmCapture() || destroyed_ || !connection_))
        return FALSE;

    CaptureRequest request;
    request.setup = setup_;
    request.path = toFile ? MapFileName(captureFile_) : std::string();
    request.audioFormat = audio_;
    request.audioSource = AudioSourceSetting();
    request.codec = codec_;
    // A camera's Motion JPEG is kept as it comes unless another codec was chosen.
    if (!codecChosen_ && connection_->feed->Format().pixelFormat == kMotionJpeg)
        request.codec = VideoCodecChoice{"mjpeg", codec_.quality};
    request.preallocatedBytes = toFile && request.path == preallocatedPath_ ? preallocated_ : 0;
    request.taps = StreamTaps();

    VideoFeed* feed = connection_->feed.get();
    failingFeed_.reset();
    if (connection_->scripted && connection_->scripted->failDuringCapture) {
        const auto& [frames, failure] = *connection_->scripted->failDuringCapture;
        failingFeed_ = std::make_unique<FailingFeed>(*feed, frames, failure.text);
        scriptedFailure_ = failure;
        feed = failingFeed_.get();
    }
    CaptureError error{};
    captureFailed_ = false;
    session_ = StartCapture(*feed, request, counters_, error);
    if (!session_) {
        failingFeed_.reset();
        ReportError(error.id, error.text);
        return FALSE;
    }
    capturedOnce_ = true;
    ReportStatus(IDS_CAP_STAT_CAP_INIT, "Capture start");
    if (setup_.fYield) {
        inputFilter_ = std::make_unique<CaptureInputFilter>(setup_, false);
        session_->RunOnThread();
        UpdateProgress(true);
        return TRUE;
    }
    inputFilter_ = std::make_unique<CaptureInputFilter>(setup_, true);
    runningHere_ = true;
    UpdateProgress(true);
    // The window is pumped between frames (the preview and the progress painted, the abort keys
    // taken): at most as often as its preview rate while it previews, else ten times a second.
    const auto pumpEvery =
        std::chrono::milliseconds(preview_ ? std::min<UINT>(previewMs_, 100) : 100);
    auto pumped = std::chrono::steady_clock::time_point();
    session_->RunHere([this, pumpEvery, &pumped] {
        if (const auto now = std::chrono::steady_clock::now(); now - pumped >= pumpEvery) {
            pumped = now;
            ProcessPendingMessages();
        }
        // The program asked to end (its main window closed, SIGTERM): the capture ends as Stop
        // ends it, and the program then ends as it was asked to.
        return !(destroyed_ || !session_ || (inputFilter_ && inputFilter_->AbortRequested()) ||
                 QuitRequested());
    });
    runningHere_ = false;
    FinishCapture();
    const LRESULT result = captureFailed_ ? FALSE : TRUE;
    if (pendingTeardown_) { // the window was destroyed meanwhile
        pendingTeardown_ = false;
        Teardown();
        return result;
    }
    if (pendingDisconnect_) {
        pendingDisconnect_ = false;
        Disconnect();
    }
    return result;
}

CaptureTaps CaptureWindow::StreamTaps() const {
    // The taps hold the callbacks and the handle themselves, not the window: a capture may
    // outlive it by the time it takes to finish the file.
    CaptureTaps taps;
    const HWND hwnd = hwnd_;
    if (const CAPVIDEOCALLBACK video = videoStreamCallback_) {
        taps.video = [hwnd, video](const std::uint8_t* data, std::size_t bytes, DWORD timeMs,
                                   bool key) {
            VIDEOHDR header{};
            header.lpData = const_cast<BYTE*>(data);
            header.dwBufferLength = header.dwBytesUsed = static_cast<DWORD>(bytes);
            header.dwTimeCaptured = timeMs;
            header.dwFlags = VHDR_DONE | (key ? VHDR_KEYFRAME : 0);
            video(hwnd, &header);
        };
    }
    if (const CAPWAVECALLBACK wave = waveStreamCallback_) {
        taps.audio = [hwnd, wave](const std::uint8_t* data, std::size_t bytes) {
            WAVEHDR header{};
            header.lpData = reinterpret_cast<char*>(const_cast<std::uint8_t*>(data));
            header.dwBufferLength = header.dwBytesRecorded = static_cast<DWORD>(bytes);
            header.dwFlags = WHDR_DONE;
            wave(hwnd, &header);
        };
    }
    if (const CAPYIELDCALLBACK yield = yieldCallback_)
        taps.yield = [hwnd, yield] { return yield(hwnd) != FALSE; };
    return taps;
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
    CaptureError error{};
    singleFrame_ =
        OpenSingleFrameFile(MapFileName(captureFile_), connection_->feed->Format(), codec_, error);
    if (!singleFrame_) {
        ReportError(error.id, error.text);
        return FALSE;
    }
    lastSingleFrame_ = -1;
    counters_.frames = 0;
    counters_.dropped = 0;
    counters_.waveSamples = 0;
    counters_.elapsedMs = 0;
    capturedOnce_ = true;
    return TRUE;
}

LRESULT CaptureWindow::SingleFrame() {
    if (!connection_) return FALSE;
    if (!HasFrames()) return TRUE;
    if (!singleFrame_) return FALSE;
    auto frame = connection_->feed->WaitNewer(lastSingleFrame_, std::chrono::seconds(3));
    if (!frame) {
        const std::string failure = connection_->feed->Failure();
        ReportError(failure.empty() ? IDS_CAP_NO_FRAME_CAP_ERROR : IDS_CAP_DRIVER_ERROR,
                    failure.empty() ? "No frame arrived from the video source within 3 seconds."
                                    : failure);
        return FALSE;
    }
    CaptureError error{};
    if (!singleFrame_->Append(*frame, error)) {
        ReportError(error.id, error.text);
        return FALSE;
    }
    lastSingleFrame_ = frame->number;
    counters_.frames = singleFrame_->Frames();
    ShowFrame(*frame);
    return TRUE;
}

LRESULT CaptureWindow::SingleFrameClose() {
    if (!connection_) return FALSE;
    if (!HasFrames()) return TRUE;
    if (!singleFrame_) return FALSE;
    auto file = std::move(singleFrame_);
    CaptureError error{};
    if (!file->Close(error)) {
        ReportError(error.id, error.text);
        return FALSE;
    }
    return TRUE;
}

void CaptureWindow::DeliverCaptureErrors() {
    if (!session_) return;
    auto errors = session_->TakeErrors();
    const bool scripted = failingFeed_ && failingFeed_->Triggered();
    for (CaptureError& error : errors) {
        if (error.id == IDS_CAP_FILE_WRITE_ERROR || error.id == IDS_CAP_NODISKSPACE)
            captureFailed_ = true;
        if (scripted && error.id == IDS_CAP_DRIVER_ERROR)
            error = {scriptedFailure_.id, scriptedFailure_.text};
        else if (error.id == IDS_CAP_DRIVER_ERROR && connection_)
            connection_->failureReported = true; // the source's failure, told once
        ReportError(error.id, error.text);
    }
}

void CaptureWindow::FinishCapture() {
    if (!session_) return;
    if (runningHere_) { // the capture's own message ends it
        session_->Stop();
        return;
    }
    session_->Join();
    // The capture is over: its input filter must not hold back the answers to the error dialogs.
    inputFilter_.reset();
    DeliverCaptureErrors();
    session_.reset();
    failingFeed_.reset();
    counters_.capturing = false;
    if (connection_ && connection_->scripted)
        counters_.elapsedMs = connection_->scripted->captureElapsedMs;
    ReportStatus(IDS_CAP_END, "Capture end");
    if (widget_) widget_->SetProgress(QString());
}

void CaptureWindow::UpdateProgress(bool now) {
    if (!widget_) return;
    // Laying out the lines costs more than a frame: twice a second is enough to read.
    const auto at = std::chrono::steady_clock::now();
    if (!now && at - progressShown_ < std::chrono::milliseconds(500)) return;
    progressShown_ = at;
    widget_->SetProgress(QString("Capturing: %1 frames, %2 dropped, %3 s\n%4")
                             .arg(counters_.frames.load())
                             .arg(counters_.dropped.load())
                             .arg(counters_.elapsedMs.load() / 1000.0, 0, 'f', 1)
                             .arg((setup_.vKeyAbort & 0xFF) == VK_ESCAPE
                                      ? "Press Escape to stop"
                                      : "Press the abort key to stop"));
}

} // namespace glimra::vfw
