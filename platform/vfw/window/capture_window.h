// The capture window: its message table over one object per job, and its lifecycle.
// Internal to platform/vfw. The table is in window_routes.cpp; everything here runs on the
// window's thread.
#pragma once

#include "vfw/vfw.h"
#include "vfw/window/callbacks.h"
#include "vfw/window/capture_file.h"
#include "vfw/window/connection.h"
#include "vfw/window/frame_store.h"
#include "vfw/window/lifecycle.h"
#include "vfw/window/preview.h"
#include "vfw/window/sequence_capture.h"
#include "vfw/window/status_record.h"
#include "vfw/window/window_context.h"
#include "vfw/window/window_dialogs.h"

#include <string>

namespace glimra::vfw {

class CaptureWindow {
  public:
    // Creates the window; 0 when the window layer refuses (no such parent).
    static HWND Create(const char* name, DWORD style, int x, int y, int width, int height,
                       HWND parent);

    HWND Handle() const { return hwnd_; }
    // The error callback, when one is registered, gets `id` and `text`; the status' dwReturn
    // keeps the id either way.
    void ReportError(int id, const std::string& text) { callbacks_.Error(hwnd_, id, text); }
    void ReportStatus(int id, const std::string& text) { callbacks_.Status(hwnd_, id, text); }

    // Held by the window's procedure alone: the window layer deletes it with the window's
    // record, after the outermost message to it has returned.
    ~CaptureWindow() = default;

  private:
    // A message's way: the states it is taken in and what else it needs (else it is refused
    // with FALSE, `refusal` told as an error where there is one), and its handler.
    class Route {
      public:
        enum Need : unsigned { kDriver = 1, kNoSingleFrame = 2 };
        using Handler = LRESULT (*)(CaptureWindow& window, UINT msg, WPARAM wParam, LPARAM lParam);
        // `states`: a bit per WindowState.
        constexpr Route(UINT msg, unsigned states, unsigned needs, Handler handle,
                        const char* refusal = nullptr)
            : msg_(msg), states_(states), needs_(needs), handle_(handle), refusal_(refusal) {}

        UINT Msg() const { return msg_; }
        bool TakenIn(WindowState state) const {
            return (states_ >> static_cast<unsigned>(state) & 1u) != 0;
        }
        bool Needs(Need need) const { return (needs_ & need) != 0; }
        const char* Refusal() const { return refusal_; }
        LRESULT Handle(CaptureWindow& window, UINT msg, WPARAM wParam, LPARAM lParam) const {
            return handle_(window, msg, wParam, lParam);
        }

      private:
        UINT msg_;
        unsigned states_;
        unsigned needs_;
        Handler handle_;
        const char* refusal_;
    };
    static const Route kRoutes[];
    // The handler of every SET_CALLBACK_* message: the callbacks pick the slot by the message.
    static const Route::Handler kSetCallback;

    CaptureWindow();
    LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);
    // A message sent from another thread (a capture's worker): carried to the window's thread
    // when it ends the capture, else refused.
    LRESULT FromOtherThread(UINT msg);
    // WM_DESTROY: ends the driver and a capture on the worker now; a capture here ends first.
    void Teardown();
    // Lets go of the driver, the capture and the callbacks.
    void Release();
    // A capture runs or the window is gone. A capture on the worker that has ended is finished
    // first, so the window takes commands as soon as the status says it is over.
    bool Capturing();

    // window_driver.cpp
    LRESULT Connect(WPARAM index);
    LRESULT Disconnect();
    // Closes the driver with no capture left, the preview cleared.
    void DropDriver();
    // The preview's timer: a running capture's turn, the feed's failure told, a new frame shown.
    void Tick();

    HWND hwnd_ = 0;
    Lifecycle lifecycle_;
    WindowCallbacks callbacks_;
    DriverConnection connection_;
    Preview preview_;
    FrameStore frames_;
    CaptureFile file_;
    // What the jobs use of the window; the jobs below are built over it and the members above.
    WindowContext context_;
    SequenceCapture capture_;
    StatusRecord status_;
    WindowDialogs dialogs_;
};

} // namespace glimra::vfw
