// The widgets behind buttons (internal).
#pragma once

#include "vcl/stdctrls.h"

#include <QPushButton>

namespace glimra::vcl {

class ButtonWidget : public QPushButton {
  public:
    explicit ButtonWidget(TButton* button);

  protected:
    TButton* button_;
};

// Paints the glyph and caption of a bitmap button by its Margin and Spacing.
class BitBtnWidget : public ButtonWidget {
  public:
    explicit BitBtnWidget(TBitBtn* button) : ButtonWidget(button), bitBtn_(button) {}

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    TBitBtn* bitBtn_;
};

QPushButton* NewButtonWidget(TButton* button);

} // namespace glimra::vcl
