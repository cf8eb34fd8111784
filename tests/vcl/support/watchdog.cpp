/*
 * Sets a timer on a window that is never shown; if it expires, the handler notes that and posts
 * WM_QUIT, which ends the message loop of the thread that made the watchdog.
 */
#include "vcl/support/watchdog.h"

Watchdog::Watchdog(UINT milliseconds) {
    // The handler captures this, so the window must not outlive the object; the destructor
    // destroys it.
    window_ = CreateWindowExA(0, "watchdog", WS_POPUP, 0, 0, 1, 1, 0,
                              [this](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
                                  if (msg == WM_TIMER) {
                                      fired_ = true;
                                      // A timer repeats until killed; stopping it here keeps it to
                                      // one quit message.
                                      KillTimer(h, 1);
                                      PostQuitMessage(0);
                                      return 0;
                                  }
                                  return DefWindowProcA(h, msg, w, l);
                              });
    SetTimer(window_, 1, milliseconds);
}

Watchdog::~Watchdog() {
    KillTimer(window_, 1);
    DestroyWindow(window_);
}
