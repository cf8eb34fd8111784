/*
 * Turns the capture window's callbacks and the owner's timer messages into the host's error,
 * progress and ended events. A map from window handle to object leads the static callbacks to the
 * right control. A sequence runs from SequenceStarting through the begin and end callbacks to
 * SequenceSent; an end that arrives while the start message is still being sent is held back until
 * SequenceSent. Handlers outlive a detachment, so the next attached window is registered for them
 * again.
 */
#include "capture_events.h"

#include "control/glimra.h"

#include <map>

namespace {

constexpr std::uintptr_t ProgressTimerId = 0x474C;
constexpr UINT ProgressTimerMs = 250;
// However the timer's messages bunch up behind a busy loop, no more than this often.
constexpr auto ProgressSpacing = std::chrono::milliseconds(200);

// Which control's events each live capture window reports to.
std::map<HWND, CaptureEvents*>& Attachments() {
    static std::map<HWND, CaptureEvents*> attachments;
    return attachments;
}

// Too many frames dropped is a warning: the file is whole.
bool FailsTheCapture(int id) {
    return id != IDS_CAP_STAT_FRAMESDROPPED;
}

} // namespace

CaptureEvents::CaptureEvents(TGlimra& owner) : owner_(owner) {}

// Takes the object out of the map, so a late callback finds null instead of a destroyed object.
CaptureEvents::~CaptureEvents() {
    Detached();
}

void CaptureEvents::OnError(TCaptureErrorEvent handler) {
    onError_ = std::move(handler);
    Register();
}

void CaptureEvents::OnProgress(TCaptureProgressEvent handler) {
    onProgress_ = std::move(handler);
    Register();
}

void CaptureEvents::OnCaptureEnded(TCaptureEndedEvent handler) {
    onEnded_ = std::move(handler);
    Register();
}

CaptureEvents* CaptureEvents::Of(HWND capWnd) {
    const auto found = Attachments().find(capWnd);
    return found == Attachments().end() ? nullptr : found->second;
}

// Drops the former window and its capture state first; a handle that is no window leaves the
// object detached.
void CaptureEvents::Attached(HWND capWnd, bool reportsErrors) {
    Detached();
    if (!IsWindow(capWnd)) return;
    capWnd_ = capWnd;
    reportsErrors_ = reportsErrors;
    Attachments()[capWnd] = this;
    Register();
}

void CaptureEvents::Detached() {
    if (capWnd_ != 0) {
        const auto found = Attachments().find(capWnd_);
        // The entry goes only if it still names this object, so another control's attachment under
        // the same handle stays.
        if (found != Attachments().end() && found->second == this) Attachments().erase(found);
    }
    if (timerSet_) KillTimer(owner_.Handle(), ProgressTimerId);
    capWnd_ = 0;
    reportsErrors_ = quietRegistered_ = statusRegistered_ = false;
    sequence_.reset();
    sending_ = running_ = failed_ = timerSet_ = false;
    requested_.reset();
    endedWhileSending_.reset();
}

// With reportsErrors_ set, the dialog callback already forwards to Report; registering the quiet
// one would replace it and silence the dialogs.
void CaptureEvents::Register() {
    if (capWnd_ == 0) return;
    // A capture window takes no callback while it captures; the next assignment tries again.
    if (onError_ && !reportsErrors_ && !quietRegistered_)
        quietRegistered_ = SendMessageA(capWnd_, WM_CAP_SET_CALLBACK_ERROR, 0,
                                        reinterpret_cast<LPARAM>(&QuietErrorCallback)) != FALSE;
    if ((onProgress_ || onEnded_) && !statusRegistered_)
        statusRegistered_ = SendMessageA(capWnd_, WM_CAP_SET_CALLBACK_STATUS, 0,
                                         reinterpret_cast<LPARAM>(&StatusCallback)) != FALSE;
}

LRESULT CaptureEvents::QuietErrorCallback(HWND capWnd, int id, const char* text) {
    if (id == 0) return 0;
    if (CaptureEvents* events = Of(capWnd)) events->Report(id, text);
    return 0;
}

LRESULT CaptureEvents::StatusCallback(HWND capWnd, int id, const char*) {
    CaptureEvents* events = Of(capWnd);
    if (!events) return 0;
    if (id == IDS_CAP_STAT_CAP_INIT)
        events->Began();
    else if (id == IDS_CAP_END)
        events->Ended();
    return 0;
}

void CaptureEvents::Report(int id, const char* text) {
    if ((sending_ || running_) && FailsTheCapture(id)) failed_ = true;
    // The handler is called through a copy, which stays valid if the host replaces onError_ or
    // destroys the control inside it.
    if (const TCaptureErrorEvent handler = onError_) handler(&owner_, id, text ? text : "");
}

void CaptureEvents::SequenceStarting(Sequence sequence) {
    if (running_) return; // the window refuses a second capture; the running one stays ours
    sequence_ = std::move(sequence);
    sending_ = true;
    failed_ = false;
    requested_.reset();
}

// Three outcomes: an end already arrived and is delivered now; the capture still runs and Ended
// will deliver it later; or it never began, and EndedUnbegun decides.
void CaptureEvents::SequenceSent() {
    if (!sending_) return;
    sending_ = false;
    if (endedWhileSending_) {
        const TCaptureResult result = std::move(*endedWhileSending_);
        endedWhileSending_.reset();
        Deliver(result);
    } else if (!running_ && sequence_) {
        EndedUnbegun();
    }
}

// The first request counts: a stop followed by an abort is still reported as a stop.
void CaptureEvents::EndRequested(TCaptureEnd how) {
    if (running_ && !requested_) requested_ = how;
}

void CaptureEvents::Began() {
    if (!sequence_) sequence_ = Sequence{}; // a capture the control did not start
    running_ = true;
    lastProgress_ = std::chrono::steady_clock::now();
    if (onProgress_ && !timerSet_)
        timerSet_ = SetTimer(owner_.Handle(), ProgressTimerId, ProgressTimerMs) != 0;
}

// True means the message is used up, even when no report is due. After a report at 0 ms, a tick at
// 150 ms is skipped and one at 250 ms reports.
bool CaptureEvents::Timer(WPARAM id) {
    if (id != ProgressTimerId) return false;
    const auto now = std::chrono::steady_clock::now();
    if (!running_ || now - lastProgress_ < ProgressSpacing) return true;
    // Set before the handler, so a handler that pumps messages is not entered again within the
    // spacing.
    lastProgress_ = now;
    const CAPSTATUS status = ReadStatus();
    if (const TCaptureProgressEvent handler = onProgress_)
        handler(&owner_, {status.dwCurrentVideoFrame, status.dwCurrentVideoFramesDropped,
                          status.dwCurrentTimeElapsedMS});
    return true;
}

CAPSTATUS CaptureEvents::ReadStatus() const {
    CAPSTATUS status{};
    SendMessageA(capWnd_, WM_CAP_GET_STATUS, sizeof status, reinterpret_cast<LPARAM>(&status));
    return status;
}

// An error outranks a request, and a request outranks the time limit. With 10 seconds at 15 frames
// per second the period is 1000 / 15 = 66 ms, so 9934 ms elapsed counts as the limit and 9933 ms
// as a stop.
TCaptureEnd CaptureEvents::HowItEnded(const CAPSTATUS& status) const {
    if (failed_) return ceFailed;
    if (requested_) return *requested_;
    if (sequence_ && sequence_->timeLimited && sequence_->framesPerSecond > 0) {
        // The limit ends it on the frame slot that reaches it, within one frame period.
        const std::int64_t limitMs = std::int64_t(sequence_->limitSeconds) * 1000;
        if (std::int64_t(status.dwCurrentTimeElapsedMS) + 1000 / sequence_->framesPerSecond >=
            limitMs)
            return ceTimeLimit;
    }
    return ceStopped;
}

void CaptureEvents::Ended() {
    if (!running_) return;
    if (timerSet_) KillTimer(owner_.Handle(), ProgressTimerId);
    timerSet_ = false;
    const CAPSTATUS status = ReadStatus();
    TCaptureResult result;
    result.How = HowItEnded(status);
    result.Frames = status.dwCurrentVideoFrame;
    result.Dropped = status.dwCurrentVideoFramesDropped;
    result.ElapsedMS = status.dwCurrentTimeElapsedMS;
    result.WaveSamples = status.dwCurrentWaveSamples;
    if (sequence_) result.FileName = sequence_->file;
    // The state is cleared before delivery, so the handler can start the next capture and nothing
    // here touches the object afterwards.
    running_ = false;
    sequence_.reset();
    requested_.reset();
    if (sending_)
        endedWhileSending_ = std::move(result);
    else
        Deliver(result);
}

void CaptureEvents::Deliver(const TCaptureResult& result) {
    // Last of all: the handler may destroy the control, and these events with it.
    if (const TCaptureEndedEvent handler = onEnded_) handler(&owner_, result);
}

void CaptureEvents::EndedUnbegun() {
    TCaptureResult result;
    result.How = ceFailed;
    result.FileName = sequence_->file;
    const bool failed = failed_;
    sequence_.reset();
    // Without an error it was no capture at all: the confirmation dialog was cancelled.
    if (failed) Deliver(result);
}
