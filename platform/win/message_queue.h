// The posted-message queue and timers, on Qt's event loop (internal).
#pragma once

#include "win/winapi.h"

namespace glimra::win {

// Creates the queue (on the GUI thread, before any window exists, so that other threads can
// post to it).
void EnsureMessageQueue();
// Stops every timer of the window.
void KillTimersOf(HWND hwnd);
// Makes a loop that is waiting for events look at its state again; from any thread.
void WakeMessageLoop();

} // namespace glimra::win
