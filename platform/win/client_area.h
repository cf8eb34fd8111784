// The widget that is a window's client area, for windows without a content widget (internal).
#pragma once

#include "win/winapi.h"

#include <QWidget>

class QPainter;

namespace glimra::win {

// Paints by sending WM_PAINT with CurrentPainter() open on it, and turns input into messages.
class ClientArea : public QWidget {
    Q_OBJECT
  public:
    explicit ClientArea(HWND hwnd);

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    HWND hwnd_;
};

} // namespace glimra::win
