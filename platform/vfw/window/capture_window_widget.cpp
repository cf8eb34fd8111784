/*
 * Looks up a window's record and returns its frame widget, or null for a child window or an
 * unknown handle.
 */
#include "vfw/capture_window_widget.h"

#include "win/qt_bridge.h"
#include "win/window_record.h"

namespace glimra {

QWidget* CaptureWindowWidget(HWND capWnd) {
    const win::WindowPtr window = win::FindWindowRecord(capWnd);
    if (!window || window->IsChild()) return nullptr;
    return window->frame.data();
}

} // namespace glimra
