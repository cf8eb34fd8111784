// Ends a message loop that a test expects to end by itself, so that a fault fails the test
// instead of hanging it.
#pragma once

#include "win/winapi.h"

class Watchdog {
  public:
    explicit Watchdog(UINT milliseconds);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    // Whether the loop had to be ended by the watchdog.
    bool Fired() const { return fired_; }

  private:
    HWND window_ = 0;
    bool fired_ = false;
};
