// The widgets behind edits and spin edits (internal).
#pragma once

#include "vcl/stdctrls.h"

#include <QLineEdit>
#include <QToolButton>

namespace glimra::vcl {

class EditWidget : public QLineEdit {
  public:
    explicit EditWidget(TEdit* edit);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // How many characters typing may still add.
    int Room() const;
    void Edited(const QString& text);
    TEdit* edit_;
};

// An edit with up and down buttons inside its frame, on the right.
class SpinEditWidget : public EditWidget {
  public:
    explicit SpinEditWidget(TSpinEdit* spinEdit);
    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    TSpinEdit* spinEdit_;
    QToolButton* up_;
    QToolButton* down_;
};

} // namespace glimra::vcl
