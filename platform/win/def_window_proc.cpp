/*
 * Supplies the default answers for messages a window procedure passes on. The handle is looked up
 * first; caption state and text then live in the window's record, and changing either asks the
 * frame to repaint. An unknown handle or an unlisted message gives 0.
 */
#include "win/window_record.h"

#include <QWidget>
#include <algorithm>
#include <cstring>

using namespace glimra::win;

namespace {

void RepaintNonClient(const WindowRecord& window) {
    // When frame and client are the same widget there is no separate border or title bar to
    // redraw.
    if (window.frame && window.frame != window.client) window.frame->update();
}

LRESULT SetText(WindowRecord& window, const char* text) {
    window.text = text ? text : "";
    // Only top-level windows pass their text to the widget title.
    if (window.frame && !window.IsChild())
        window.frame->setWindowTitle(QString::fromUtf8(window.text));
    RepaintNonClient(window);
    return TRUE;
}

// Copies at most size - 1 bytes and a terminating zero; returns the bytes copied.
LRESULT GetText(const WindowRecord& window, WPARAM size, char* buffer) {
    if (!buffer || size == 0) return 0;
    // With the text "Camera" and size 4, "Cam" and the zero are written and 3 is returned.
    const size_t n = std::min<size_t>(window.text.size(), size - 1);
    std::memcpy(buffer, window.text.data(), n);
    buffer[n] = '\0';
    return static_cast<LRESULT>(n);
}

} // namespace

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const WindowPtr window = FindWindowRecord(hwnd);
    if (!window) return 0;
    switch (msg) {
    case WM_NCACTIVATE:
        window->captionActive = wParam != 0;
        RepaintNonClient(*window);
        return TRUE;
    case WM_SETTEXT:
        return SetText(*window, reinterpret_cast<const char*>(lParam));
    case WM_GETTEXT:
        return GetText(*window, wParam, reinterpret_cast<char*>(lParam));
    case WM_GETTEXTLENGTH:
        // Leaves out the terminating zero, so a WM_GETTEXT buffer needs one byte more.
        return static_cast<LRESULT>(window->text.size());
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    default:
        return 0;
    }
}
