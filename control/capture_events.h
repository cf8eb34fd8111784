// The host program's events of one control: which capture window is the control's, the
// callbacks that report to it, and the timer that paces its progress reports.
#pragma once

#include "control/glimra_events.h"
#include "vfw/vfw.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

class TGlimra;

class CaptureEvents {
  public:
    explicit CaptureEvents(TGlimra& owner);
    ~CaptureEvents();
    CaptureEvents(const CaptureEvents&) = delete;
    CaptureEvents& operator=(const CaptureEvents&) = delete;

    const TCaptureErrorEvent& OnError() const { return onError_; }
    const TCaptureProgressEvent& OnProgress() const { return onProgress_; }
    const TCaptureEndedEvent& OnCaptureEnded() const { return onEnded_; }
    // Each registers with the capture window what the event needs, once it is assigned.
    void OnError(TCaptureErrorEvent handler);
    void OnProgress(TCaptureProgressEvent handler);
    void OnCaptureEnded(TCaptureEndedEvent handler);

    // The control created `capWnd`; `reportsErrors` when it registered the dialog callback.
    void Attached(HWND capWnd, bool reportsErrors);
    void Detached();

    // A sequence capture's message is about to be sent to `capWnd`, the program's capture
    // window (another control's, when that one was activated last), recording into `file`
    // with the limit the window holds. The capture is this control's to report.
    struct Sequence {
        std::string file;
        bool timeLimited = false;
        std::int32_t limitSeconds = 0;
        std::int32_t framesPerSecond = 0;
    };
    void SequenceStarting(HWND capWnd, Sequence sequence);
    // The sequence capture's message has returned; a capture that ended inside it is reported
    // now, once the control has taken the elapsed time.
    void SequenceSent();
    // CaptureStop or CaptureAbort was written.
    void EndRequested(TCaptureEnd how);
    // A WM_TIMER of the control's window; false when the timer is not this one's.
    bool Timer(WPARAM id);

    // An error report of the control's capture window (id not 0).
    void Report(int id, const char* text);
    // The events that hear of `capWnd`: the control sending it a sequence capture's message,
    // else the one whose capture runs there, else the one that created it; null for none.
    static CaptureEvents* Of(HWND capWnd);

  private:
    static LRESULT QuietErrorCallback(HWND capWnd, int id, const char* text);
    static LRESULT StatusCallback(HWND capWnd, int id, const char* text);
    void Register();
    // The callbacks this control's events need on `capWnd`, a window of another control.
    void RegisterOn(HWND capWnd);
    void Began(HWND capWnd);
    void Ended();
    // Ends a capture that never began (it failed to start).
    void EndedUnbegun();
    void Deliver(const TCaptureResult& result);
    CAPSTATUS ReadStatus() const;
    TCaptureEnd HowItEnded(const CAPSTATUS& status) const;

    TGlimra& owner_;
    TCaptureErrorEvent onError_;
    TCaptureProgressEvent onProgress_;
    TCaptureEndedEvent onEnded_;
    HWND capWnd_ = 0;
    HWND captureWnd_ = 0; // the window the capture this control reports runs in
    HWND sendingWnd_ = 0; // the window a sequence capture's message is being sent to
    bool reportsErrors_ = false, quietRegistered_ = false, statusRegistered_ = false;
    // The sequence whose message is being sent or whose capture runs.
    std::optional<Sequence> sequence_;
    bool sending_ = false, running_ = false, failed_ = false, timerSet_ = false;
    // A start sent while this control's capture runs: the window refuses it, and its error
    // does not fail the capture that runs.
    bool refusedSend_ = false;
    std::optional<TCaptureEnd> requested_;
    std::optional<TCaptureResult> endedWhileSending_;
    std::chrono::steady_clock::time_point lastProgress_;
};
