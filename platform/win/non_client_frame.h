// The outer widget of a child window with a frame or title bar: draws them and lets the user
// drag the sizing border (resize) or the title bar (move) (internal).
#pragma once

#include "win/winapi.h"

#include <QPoint>
#include <QWidget>

namespace glimra::win {

class NonClientFrame : public QWidget {
    Q_OBJECT
  public:
    explicit NonClientFrame(HWND hwnd);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    // Which edges a drag moves; all four for a drag of the title bar.
    enum Edge { kNone = 0, kLeft = 1, kTop = 2, kRight = 4, kBottom = 8 };
    int HitTest(QPoint pos) const;
    void UpdateCursor(int edges);

    HWND hwnd_;
    int dragEdges_ = kNone;
    bool dragMoves_ = false;
    QPoint dragStart_;
    RECT startRect_{};
};

} // namespace glimra::win
