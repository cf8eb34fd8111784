/*
 * Turns Qt mouse, key, focus, close and geometry events into window messages. ForwardEventToWindow
 * requires a live window record, picks a helper by event type and sends the outcome through
 * DispatchToWindow or SetWindowPos. Its result is true only for a close, which is then kept from
 * the widget. ContentInputFilter feeds it the events of a content widget. The shared state is one
 * focus variable, changed both by Qt focus events and by MoveTrackedFocus.
 */
#include "win/input_translation.h"

#include "win/message_dispatch.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace glimra::win {
namespace {

// Where the currently focused window is kept, so that WM_SETFOCUS/WM_KILLFOCUS go out once
// per change whether focus moves through SetFocus or through a click.
HWND focusedWindow = 0;

// Packs x into the low and y into the high 16 bits. The masks keep a negative x from spilling into
// y: (-1, 5) becomes 0x0005FFFF, and a reader must sign-extend each half to get -1 back.
LPARAM PointParam(const QPoint& p) {
    return static_cast<LPARAM>((static_cast<DWORD>(p.x()) & 0xFFFF) |
                               ((static_cast<DWORD>(p.y()) & 0xFFFF) << 16));
}

WPARAM MouseKeys(const QMouseEvent* event) {
    WPARAM keys = 0;
    if (event->buttons() & Qt::LeftButton) keys |= MK_LBUTTON;
    if (event->buttons() & Qt::RightButton) keys |= MK_RBUTTON;
    if (event->modifiers() & Qt::ShiftModifier) keys |= MK_SHIFT;
    if (event->modifiers() & Qt::ControlModifier) keys |= MK_CONTROL;
    return keys;
}

UINT MouseMessage(QEvent::Type type, Qt::MouseButton button) {
    if (button == Qt::LeftButton) {
        if (type == QEvent::MouseButtonPress) return WM_LBUTTONDOWN;
        if (type == QEvent::MouseButtonRelease) return WM_LBUTTONUP;
        if (type == QEvent::MouseButtonDblClick) return WM_LBUTTONDBLCLK;
    }
    if (button == Qt::RightButton) {
        // A right double click counts as a second press.
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
            return WM_RBUTTONDOWN;
        if (type == QEvent::MouseButtonRelease) return WM_RBUTTONUP;
    }
    return WM_NULL;
}

// Events come from the client widget itself, so their positions are client coordinates.
void ForwardMouse(HWND hwnd, QMouseEvent* event) {
    // Moves are told apart first because Qt reports no button for them, and MouseMessage would
    // answer WM_NULL.
    const UINT msg = event->type() == QEvent::MouseMove
                         ? WM_MOUSEMOVE
                         : MouseMessage(event->type(), event->button());
    if (msg == WM_NULL) return;
    DispatchToWindow(hwnd, msg, MouseKeys(event), PointParam(event->position().toPoint()));
}

void ForwardKey(HWND hwnd, QKeyEvent* event) {
    if (const UINT key = VirtualKeyFor(event->key()); key != 0) {
        // Bit 30 says the key was already down, which marks auto-repeat; the low bits hold a
        // repeat count of 1.
        const LPARAM repeat = event->isAutoRepeat() ? LPARAM(1) << 30 : 0;
        DispatchToWindow(hwnd, WM_KEYDOWN, key, repeat | 1);
    }
    for (const char32_t c : event->text().toUcs4()) {
        // The WM_KEYDOWN handler or an earlier WM_CHAR may have destroyed the window, so the
        // record is looked up before each character.
        if (!FindWindowRecord(hwnd)) return;
        DispatchToWindow(hwnd, WM_CHAR, c, 1);
    }
}

void FocusMovedTo(HWND hwnd) {
    if (focusedWindow == hwnd) return;
    const HWND previous = focusedWindow;
    // Stored before the messages go out, so a procedure that asks for the focus while handling
    // them already gets the new window.
    focusedWindow = hwnd;
    DispatchToWindow(previous, WM_KILLFOCUS, hwnd, 0);
    DispatchToWindow(hwnd, WM_SETFOCUS, previous, 0);
}

} // namespace

UINT VirtualKeyFor(int qtKey) {
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return static_cast<UINT>(qtKey); // Qt's codes for these are their upper-case ASCII
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return VK_F1 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
        return VK_TAB;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Delete:
        return VK_DELETE;
    default:
        // Keys such as punctuation end here: they cause no WM_KEYDOWN, though ForwardKey still
        // sends WM_CHAR for their text.
        return 0;
    }
}

HWND TrackedFocus() {
    return FindWindowRecord(focusedWindow) ? focusedWindow : 0;
}

HWND MoveTrackedFocus(HWND hwnd) {
    const HWND previous = TrackedFocus();
    FocusMovedTo(hwnd);
    return previous;
}

void ForgetTrackedFocus(HWND hwnd) {
    // Clears the focus only if this window holds it and, unlike MoveTrackedFocus, sends no
    // messages.
    if (focusedWindow == hwnd) focusedWindow = 0;
}

bool ForwardEventToWindow(HWND hwnd, QWidget* widget, QEvent* event) {
    if (!FindWindowRecord(hwnd)) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        ForwardMouse(hwnd, static_cast<QMouseEvent*>(event));
        return false;
    case QEvent::KeyPress:
        ForwardKey(hwnd, static_cast<QKeyEvent*>(event));
        return false;
    case QEvent::FocusIn:
        FocusMovedTo(hwnd);
        return false;
    case QEvent::Close:
        DispatchToWindow(hwnd, WM_CLOSE, 0, 0);
        // An ignored close event keeps Qt from hiding the widget; whether the window goes is up to
        // the WM_CLOSE handler.
        event->ignore();
        return true;
    case QEvent::Resize:
    case QEvent::Move:
        // The window manager resized or moved a top-level window: the record follows.
        if (event->spontaneous() && widget->isWindow()) {
            const QRect g = widget->geometry();
            SetWindowPos(hwnd, 0, g.x(), g.y(), g.width(), g.height(),
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return false;
    default:
        return false;
    }
}

ContentInputFilter::ContentInputFilter(HWND hwnd, QObject* parent) : QObject(parent), hwnd_(hwnd) {}

bool ContentInputFilter::eventFilter(QObject* watched, QEvent* event) {
    if (auto* widget = qobject_cast<QWidget*>(watched)) {
        // A procedure may destroy the window in response; the scope keeps the widget from being
        // deleted while this handler still runs.
        DispatchScope scope;
        return ForwardEventToWindow(hwnd_, widget, event);
    }
    return false;
}

} // namespace glimra::win
