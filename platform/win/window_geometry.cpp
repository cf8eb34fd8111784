/*
 * Keeps each window's recorded outer rectangle and style bits in step with its Qt widgets and
 * tells the window about the changes. SetWindowPos is the central path: it works out the new
 * rectangle, stores it, moves the widgets, restacks, shows or hides, and then sends WM_MOVE and
 * WM_SIZE. The queries answer from the record, not from the widgets. Messages can run code that
 * destroys the window, so the functions that send them hold a WindowPtr throughout.
 */
#include "win/window_record.h"

#include <QWidget>
#include <algorithm>

namespace glimra::win {

void PlaceWidgets(const WindowRecord& window) {
    if (!window.frame) return;
    window.frame->setGeometry(window.outer.left, window.outer.top, window.OuterWidth(),
                              window.OuterHeight());
    // Without a non-client area one widget is both frame and client, and is already placed.
    // Otherwise the client sits inside the frame: margins of 4 left and 20 top put it at (4, 20).
    if (window.client && window.client != window.frame) {
        const NonClientMetrics nc = NonClientFor(window.style);
        window.client->setGeometry(nc.left, nc.top, window.ClientWidth(), window.ClientHeight());
    }
}

} // namespace glimra::win

using namespace glimra::win;

namespace {

// Each half is cut to 16 bits: 640 and 480 pack to 0x01E00280, and -1 becomes 0xFFFF, so a
// receiver must sign-extend to get a negative position back.
LPARAM PackPoint(int low, int high) {
    return static_cast<LPARAM>((static_cast<DWORD>(low) & 0xFFFF) |
                               ((static_cast<DWORD>(high) & 0xFFFF) << 16));
}

void Restack(const WindowRecord& window, HWND insertAfter) {
    if (!window.frame) return;
    if (insertAfter == 0) {
        window.frame->raise();
    } else if (const WindowPtr below = FindWindowRecord(insertAfter); below && below->frame) {
        // A handle with no live window or no frame leaves the order as it is.
        window.frame->stackUnder(below->frame);
    }
}

} // namespace

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    const WindowPtr window = FindWindowRecord(hwnd);
    if (!window) return FALSE;
    RECT r = window->outer;
    if (!(flags & SWP_NOMOVE)) {
        // The far edges shift first because they need the old left and top: left 10, right 110 and
        // x 30 give right 130, which keeps the width of 100.
        r.right += x - r.left;
        r.bottom += y - r.top;
        r.left = x;
        r.top = y;
    }
    // Comes after the move, so that the size is measured from the new corner. Negative sizes count
    // as 0.
    if (!(flags & SWP_NOSIZE)) {
        r.right = r.left + std::max(0, cx);
        r.bottom = r.top + std::max(0, cy);
    }
    const bool moved = r.left != window->outer.left || r.top != window->outer.top;
    const bool sized =
        (r.right - r.left) != window->OuterWidth() || (r.bottom - r.top) != window->OuterHeight();
    // The record changes before any notification, so that a window resizing itself inside its
    // WM_SIZE starts from the size it was just told.
    window->outer = r;
    if (moved || sized) PlaceWidgets(*window);
    if (!(flags & SWP_NOZORDER)) Restack(*window, insertAfter);
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);

    if (moved) {
        const NonClientMetrics nc = NonClientFor(window->style);
        SendMessageA(hwnd, WM_MOVE, 0, PackPoint(r.left + nc.left, r.top + nc.top));
    }
    // Handlers run by the earlier messages may have destroyed the window. The size sent is the
    // record's at this moment, not the one computed above.
    if (sized && IsWindow(hwnd))
        SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED,
                     PackPoint(window->ClientWidth(), window->ClientHeight()));
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
    return SetWindowPos(hwnd, 0, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    const WindowPtr window = FindWindowRecord(hwnd);
    if (!window || !rect) return FALSE;
    *rect = window->outer;
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    const WindowPtr window = FindWindowRecord(hwnd);
    if (!window || !rect) return FALSE;
    *rect = {0, 0, window->ClientWidth(), window->ClientHeight()};
    return TRUE;
}

BOOL ShowWindow(HWND hwnd, int cmd) {
    const WindowPtr window = FindWindowRecord(hwnd);
    if (!window) return FALSE;
    const bool wasVisible = (window->style & WS_VISIBLE) != 0;
    const bool show = cmd != SW_HIDE;
    // No change means no message. As in the normal case, the result is the earlier visibility, not
    // success.
    if (show == wasVisible) return wasVisible ? TRUE : FALSE;
    if (show)
        window->style |= WS_VISIBLE;
    else
        window->style &= ~WS_VISIBLE;
    if (window->frame) window->frame->setVisible(show);
    SendMessageA(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    for (WindowPtr w = FindWindowRecord(hwnd); w; w = FindWindowRecord(w->parent)) {
        if (!(w->style & WS_VISIBLE)) return FALSE;
        if (!w->IsChild()) return TRUE; // an owner's visibility does not matter
    }
    // Reached when the walk runs out of records: an unknown handle gives FALSE, a live visible
    // child whose parent is gone gives TRUE.
    return hwnd != 0 && IsWindow(hwnd) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    const WindowPtr window = FindWindowRecord(hwnd);
    if (!window) return FALSE;
    const bool wasDisabled = (window->style & WS_DISABLED) != 0;
    if (enable)
        window->style &= ~WS_DISABLED;
    else
        window->style |= WS_DISABLED;
    if (window->frame) window->frame->setEnabled(enable != FALSE);
    // Tells the earlier state, so FALSE means either that the window was enabled or that there is
    // none.
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    const WindowPtr window = FindWindowRecord(hwnd);
    return window && !(window->style & WS_DISABLED) ? TRUE : FALSE;
}
