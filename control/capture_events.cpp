#include "capture_events.h"

#include "control/glimra.h"
#include "vfw/capture_ext.h"

#include <map>

namespace {

constexpr std::uintptr_t ProgressTimerId = 0x474C;
constexpr UINT ProgressTimerMs = 250;
// However the timer's messages bunch up behind a busy loop, no more than this often.
constexpr auto ProgressSpacing = std::chrono::milliseconds(200);

// Which control's events each live capture window reports to: the one that created it, the
// one whose capture runs in it, and the one sending it a sequence capture's message now.
using Routes = std::map<HWND, CaptureEvents*>;
Routes& Attachments() {
    static Routes routes;
    return routes;
}
Routes& Captures() {
    static Routes routes;
    return routes;
}
Routes& Senders() {
    static Routes routes;
    return routes;
}

void Route(Routes& routes, HWND capWnd, CaptureEvents* events) {
    if (capWnd != 0) routes[capWnd] = events;
}
void Unroute(Routes& routes, HWND capWnd, const CaptureEvents* events) {
    const auto found = routes.find(capWnd);
    if (found != routes.end() && found->second == events) routes.erase(found);
}
void UnrouteAll(Routes& routes, const CaptureEvents* events) {
    std::erase_if(routes, [events](const auto& route) { return route.second == events; });
}

// Too many frames dropped, or the camera away for a moment, is a warning: the file is whole.
bool FailsTheCapture(int id) {
    return id != IDS_CAP_STAT_FRAMESDROPPED && id != IDS_CAP_GLIMRA_SOURCE_GAP;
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
    for (Routes* routes : {&Senders(), &Captures(), &Attachments()})
        if (const auto found = routes->find(capWnd); found != routes->end()) return found->second;
    return nullptr;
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
    Unroute(Attachments(), capWnd_, this);
    UnrouteAll(Captures(), this);
    UnrouteAll(Senders(), this);
    if (timerSet_) KillTimer(owner_.Handle(), ProgressTimerId);
    capWnd_ = captureWnd_ = sendingWnd_ = 0;
    reportsErrors_ = quietRegistered_ = statusRegistered_ = false;
    sequence_.reset();
    sending_ = running_ = failed_ = timerSet_ = refusedSend_ = false;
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

void CaptureEvents::RegisterOn(HWND capWnd) {
    if (capWnd == capWnd_) return; // Register() saw to it
    if (onProgress_ || onEnded_)
        SendMessageA(capWnd, WM_CAP_SET_CALLBACK_STATUS, 0,
                     reinterpret_cast<LPARAM>(&StatusCallback));
    const auto attached = Attachments().find(capWnd);
    const bool heard = attached != Attachments().end() &&
                       (attached->second->reportsErrors_ || attached->second->quietRegistered_);
    if (onError_ && !heard)
        SendMessageA(capWnd, WM_CAP_SET_CALLBACK_ERROR, 0,
                     reinterpret_cast<LPARAM>(&QuietErrorCallback));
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
        events->Began(capWnd);
    else if (id == IDS_CAP_END)
        events->Ended();
    return 0;
}

void CaptureEvents::Report(int id, const char* text) {
    if ((sending_ || (running_ && !refusedSend_)) && FailsTheCapture(id)) failed_ = true;
    if (const TCaptureErrorEvent handler = onError_) handler(&owner_, id, text ? text : "");
}

void CaptureEvents::SequenceStarting(HWND capWnd, Sequence sequence) {
    sendingWnd_ = capWnd;
    Route(Senders(), capWnd, this);
    if (running_) { // the window refuses a second capture; the running one stays ours
        refusedSend_ = true;
        return;
    }
    RegisterOn(capWnd);
    captureWnd_ = capWnd;
    sequence_ = std::move(sequence);
    sending_ = true;
    failed_ = false;
    requested_.reset();
}

void CaptureEvents::SequenceSent() {
    Unroute(Senders(), sendingWnd_, this);
    sendingWnd_ = 0;
    if (refusedSend_) {
        refusedSend_ = false;
        return;
    }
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

void CaptureEvents::Began(HWND capWnd) {
    if (!sequence_) sequence_ = Sequence{}; // a capture the control did not start
    captureWnd_ = capWnd;
    Route(Captures(), capWnd, this);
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
    SendMessageA(captureWnd_ ? captureWnd_ : capWnd_, WM_CAP_GET_STATUS, sizeof status,
                 reinterpret_cast<LPARAM>(&status));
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
    running_ = false;
    Unroute(Captures(), captureWnd_, this);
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
