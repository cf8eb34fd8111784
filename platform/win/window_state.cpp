/*
 * Answers the calls for a window's text, parent, style, repainting and focus. Text travels in
 * window messages, so that a window's own procedure can answer for it; the other calls read the
 * record or pass the request to the client widget or the focus tracker. A dead handle gives FALSE,
 * 0 or an empty string.
 */
#include "win/input_translation.h"
#include "win/window_record.h"

#include <QWidget>
#include <vector>

using namespace glimra::win;

BOOL SetWindowTextA(HWND hwnd, const char* text) {
    if (!IsWindow(hwnd)) return FALSE;
    return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE
                                                                                         : FALSE;
}

std::string GetWindowTextString(HWND hwnd) {
    if (!IsWindow(hwnd)) return {};
    const LRESULT length = SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0);
    if (length <= 0) return {};
    // One byte more for the terminating zero: a length of 5 asks with a buffer of 6.
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    const LRESULT copied =
        SendMessageA(hwnd, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    // The count is whatever the message returned, so it is clamped to stay within the buffer.
    return std::string(buffer.data(), static_cast<size_t>(std::clamp<LRESULT>(copied, 0, length)));
}

HWND GetParent(HWND hwnd) {
    const WindowPtr window = FindWindowRecord(hwnd);
    return window && FindWindowRecord(window->parent) ? window->parent : 0;
}

DWORD GetWindowStyle(HWND hwnd) {
    const WindowPtr window = FindWindowRecord(hwnd);
    return window ? window->style : 0;
}

BOOL IsCaptionActive(HWND hwnd) {
    const WindowPtr window = FindWindowRecord(hwnd);
    return window && window->captionActive ? TRUE : FALSE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL) {
    const WindowPtr window = FindWindowRecord(hwnd);
    if (!window) return FALSE;
    if (window->client) {
        // QRect's corners are both inside it, while a RECT's right and bottom lie outside: 0 to 10
        // becomes 0 to 9, still 10 wide.
        if (rect)
            window->client->update(
                QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)));
        else
            window->client->update();
    }
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    const WindowPtr window = FindWindowRecord(hwnd);
    if (!window) return FALSE;
    if (window->client && window->client->isVisible()) window->client->repaint();
    return TRUE;
}

HWND SetFocus(HWND hwnd) {
    const WindowPtr window = FindWindowRecord(hwnd);
    if (!window) return 0;
    const HWND previous = MoveTrackedFocus(hwnd);
    // Looked up again because the handle may have died during the focus move; `window` keeps only
    // the record alive.
    if (window->client && FindWindowRecord(hwnd)) window->client->setFocus(Qt::OtherFocusReason);
    return previous;
}

HWND GetFocus() {
    return TrackedFocus();
}
