// The Qt side of windows, for the other platform layers (internal; Qt allowed here only).
//
// Every window has a frame widget (its outer rectangle) and a client widget (its client area).
// A window without non-client area, and every top-level window, has one widget that is both.
// A child window's frame widget is a child widget of its parent's client widget, placed at the
// window's outer rectangle.
//
// Painting: a window created by CreateWindowExA gets WM_PAINT from its client widget's
// paintEvent; while that WM_PAINT runs, CurrentPainter() is a QPainter open on the client widget
// (nullptr at any other time). A window whose client area is a content widget (see
// CreateWindowForWidget) is painted by that widget itself and gets no WM_PAINT.
//
// Input: mouse presses, releases and double clicks on the client widget reach the procedure as
// WM_LBUTTONDOWN/UP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN/UP (lParam = x | y << 16 in client
// coordinates); key presses as WM_KEYDOWN (wParam the virtual key: VK_RETURN, VK_ESCAPE,
// VK_SPACE, letters and digits as their upper-case ASCII code) followed by WM_CHAR for each
// character the key types. A click belongs to the window it is on and never reaches the
// parent window too. Content widgets keep their own handling: the procedure is told of their
// input in the same way, and the widget then handles the event as usual; a key the widget
// leaves unhandled travels on to the parent window (Qt's propagation), so a form sees the
// Enter and Escape its buttons do not take.
// wParam of mouse messages holds the MK_ flags; WM_MOUSEMOVE comes while a button is held
// (or with mouse tracking on). Focus gained through Qt sends WM_KILLFOCUS to the window that
// had it and WM_SETFOCUS to the new one. The close box of a top-level window sends WM_CLOSE
// (DefWindowProcA destroys; a procedure that does not pass it on keeps the window open), and
// the window manager's resizing and moving of a top-level window take the SetWindowPos path, so
// WM_SIZE and WM_MOVE follow. These input and paint messages are dispatched like posted
// messages: message hooks do not see them.
//
// Widgets of a destroyed window are deleted at once when the application is the one that
// EnsureApplication created and no Qt event is being delivered; otherwise they are hidden and
// deleted from the message loop. Hold them in QPointer when they may outlive their window.
#pragma once

#include "win/winapi.h"

#include <QWidget>

#include <functional>

class QPainter;

namespace glimra::win {

// The widget that is the window's client area; nullptr for no live window.
QWidget* ClientWidget(HWND hwnd);
// The outer widget (the client widget for windows without non-client area).
QWidget* FrameWidget(HWND hwnd);
// The window a widget belongs to, walking up through its parents; 0 if none.
HWND WindowOf(const QWidget* widget);

// Creates a window whose client area is `content` (a QPushButton, QLineEdit, ...), which the
// window owns from then on (it is deleted with the window, also when creation fails).
// Otherwise as CreateWindowExA.
HWND CreateWindowForWidget(DWORD exStyle, const char* text, DWORD style, int x, int y, int width,
                           int height, HWND parent, WindowProc proc, QWidget* content);

// Creates the QApplication if none exists yet.
void EnsureApplication();
// Whether the caller runs on the thread the windows live on (the application's).
bool OnWindowThread();
// Runs `work` on the windows' thread from its message loop; from any thread.
void RunOnWindowThread(std::function<void()> work);

// The painter open on the client widget during its WM_PAINT; nullptr otherwise.
QPainter* CurrentPainter();

} // namespace glimra::win
