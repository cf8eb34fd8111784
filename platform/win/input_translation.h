// Qt input and window events turned into messages to the window's procedure (internal).
#pragma once

#include "win/winapi.h"

#include <QObject>

class QEvent;
class QWidget;

namespace glimra::win {

// Delivers the message `event` stands for, if any. Returns true when the event must not reach
// the widget's own handling (a close request: the procedure decides).
bool ForwardEventToWindow(HWND hwnd, QWidget* widget, QEvent* event);

// The virtual key for a Qt key code; 0 for keys without one.
UINT VirtualKeyFor(int qtKey);

// The window that has the keyboard focus as far as messages go; 0 for none.
HWND TrackedFocus();
// Gives `hwnd` the focus, sending WM_KILLFOCUS and WM_SETFOCUS on a change; returns the
// window that had it.
HWND MoveTrackedFocus(HWND hwnd);
void ForgetTrackedFocus(HWND hwnd);

// Forwards the input of a content widget (a Qt control that is a window's client area).
class ContentInputFilter : public QObject {
    Q_OBJECT
  public:
    ContentInputFilter(HWND hwnd, QObject* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    HWND hwnd_;
};

} // namespace glimra::win
