// Delivery of messages to window procedures (internal).
#pragma once

#include "win/window_record.h"

namespace glimra::win {

// Runs the window's procedure (DefWindowProcA for a window without one), no hooks involved.
LRESULT CallWindowProcedure(const WindowPtr& window, UINT msg, WPARAM wParam, LPARAM lParam);

// Hands a message that the event loop produced (posted, input, paint, timer) to the window's
// procedure; hooks see only sent messages. 0 for no live window.
LRESULT DispatchToWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Marks a dispatch from a Qt event handler while it runs, so that widgets are not deleted
// under the handler that is still using them.
class DispatchScope {
  public:
    DispatchScope();
    ~DispatchScope();
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
};
int DispatchDepth();

// True only when control is known to be outside the delivery of every Qt event (the
// application is the one this layer created, which counts them).
bool OutsideEveryEvent();
// Whether the widgets of destroyed windows may be deleted now.
bool MayFlushRetiredWidgets();

} // namespace glimra::win
