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
    DestroyedCapturingHere, // the window was destroyed while a capture was here: the
                            // capture's message ends it, then lets go of the rest
    DestroyedWhileBusy // the window was destroyed; its object ends with the outermost message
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
    // A move the window's code makes: one the table lacks is a fault of that code (asserted in
    // debug builds, reported on stderr in release ones) and changes nothing.
    void Move(WindowEvent event);

    // WM_DESTROY came: the window takes no more commands.
    bool Destroyed() const {
        return state_ == WindowState::DestroyedWhileBusy ||
               state_ == WindowState::DestroyedCapturingHere;
    }
    bool CaptureHere() const {
        return state_ == WindowState::CapturingHere || state_ == WindowState::Stopping ||
               state_ == WindowState::DestroyedCapturingHere;
    }
    bool CaptureOnWorker() const { return state_ == WindowState::CapturingOnWorker; }
    // A capture runs, here or on the worker, or was ended and is not yet finished.
    bool Capturing() const { return CaptureHere() || CaptureOnWorker(); }
    bool Connected() const;
    // The capture here was asked to end by a disconnect or destroy.
    bool CaptureMustEnd() const {
        return state_ == WindowState::Stopping || state_ == WindowState::DestroyedCapturingHere;
    }

  private:
    WindowState state_ = WindowState::Idle;
};

} // namespace glimra::vfw
