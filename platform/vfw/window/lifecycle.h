// The capture window's states and the only ways between them. Window thread only.
#pragma once

namespace glimra::vfw {

enum class WindowState {
    Idle,              // no driver connected
    Connected,         // a driver, no capture
    CapturingHere,     // a capture owned by the WM_CAP_SEQUENCE on the stack (starting or
                       // running inside the message)
    CapturingOnWorker, // a capture running on its worker; the message has returned
    Stopping,          // a disconnect came while the capture was here: the capture's message
                       // ends it, then disconnects
    DestroyedWhileBusy // the window was destroyed while a handler ran: it ends when the
                       // outermost returns (a capture here is ended by its message first)
};

enum class WindowEvent {
    Connect,
    Disconnect,
    StartHere,     // a capture starts inside its message
    MoveToWorker,  // the message hands its capture to the worker and returns
    CaptureEnded,  // the capture's file is finished
    Destroy
};

const char* Name(WindowState state);

class Lifecycle {
  public:
    WindowState State() const { return state_; }
    // Moves by the table; false (and no change) for a move the table does not have.
    bool Apply(WindowEvent event);
    bool Allows(WindowEvent event) const;

    // WM_DESTROY came: the window takes no more commands.
    bool Destroyed() const { return state_ == WindowState::DestroyedWhileBusy || gone_; }
    bool CaptureHere() const {
        return state_ == WindowState::CapturingHere || state_ == WindowState::Stopping ||
               (state_ == WindowState::DestroyedWhileBusy && captureHere_);
    }
    bool CaptureOnWorker() const { return state_ == WindowState::CapturingOnWorker; }
    bool Connected() const;
    // The capture here was asked to end by a disconnect or destroy.
    bool CaptureMustEnd() const {
        return state_ == WindowState::Stopping || state_ == WindowState::DestroyedWhileBusy;
    }

    // Handlers on the stack: the window object ends when the outermost one returns after the
    // window was destroyed (EndOfHandler then says so, once).
    void EnterHandler() { ++depth_; }
    bool EndOfHandler() { return --depth_ == 0 && gone_; }
    bool InHandler() const { return depth_ > 0; }
    // The window's WM_NCDESTROY came: from here on only the end of the object is left.
    void Gone() { gone_ = true; }

  private:
    WindowState state_ = WindowState::Idle;
    bool captureHere_ = false; // DestroyedWhileBusy with a capture here still to end
    bool gone_ = false;
    int depth_ = 0;
};

} // namespace glimra::vfw
