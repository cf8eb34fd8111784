// The callbacks a program registered with the window, and the last error it was told of.
// Window thread only; a capture's taps copy what they call (they may run on its worker).
#pragma once

#include "vfw/engine/capture_engine.h"
#include "vfw/vfw.h"

#include <string>

namespace glimra::vfw {

class WindowCallbacks {
  public:
    // WM_CAP_SET_CALLBACK_*: false for a message that sets none.
    bool Set(UINT msg, LPARAM callback);
    void Clear();

    // Every callback may destroy the window, disconnect its driver or send any message: a
    // caller re-checks what it holds after each.
    void Error(HWND hwnd, int id, const std::string& text);
    void Status(HWND hwnd, int id, const std::string& text);
    CAPVIDEOCALLBACK Frame() const { return frame_; }
    // The stream and yield callbacks as a capture calls them, holding the callbacks and the
    // handle themselves: a capture may outlive the window by the time it takes to finish.
    CaptureTaps Taps(HWND hwnd) const;

    DWORD LastError() const { return lastError_; }
    // The host's value (WM_CAP_SET_USER_DATA).
    LPARAM UserData() const { return userData_; }
    void SetUserData(LPARAM value) { userData_ = value; }

  private:
    CAPERRORCALLBACKA error_ = nullptr;
    CAPSTATUSCALLBACKA status_ = nullptr;
    CAPYIELDCALLBACK yield_ = nullptr;
    CAPVIDEOCALLBACK frame_ = nullptr;
    CAPVIDEOCALLBACK videoStream_ = nullptr;
    CAPWAVECALLBACK waveStream_ = nullptr;
    DWORD lastError_ = 0;
    LPARAM userData_ = 0;
};

} // namespace glimra::vfw
