// The posted-message queue and timers, on Qt's event loop (internal).
#pragma once

#include "win/winapi.h"

namespace glimra::win {

// Stops every timer of the window.
void KillTimersOf(HWND hwnd);
// Makes a loop that is waiting for events look at its state again.
void WakeMessageLoop();

} // namespace glimra::win
