// Shared Qt helpers of the component library (internal).
#pragma once

#include "vcl/controls.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QPainter;

namespace glimra::vcl {

QColor ToQColor(TColor color);
// The installed font that stands in for the font the design names, at its pixel height.
QFont ToQFont(const TFont& font);
// The horizontal alignment of a caption.
Qt::Alignment ToQtAlignment(TAlignment alignment);
// Draws a caption in `font` and its colour; `flags` as QPainter::drawText takes them.
void DrawCaption(QPainter& p, const QRect& r, int flags, const std::string& caption,
                 const TFont& font);
inline QString ToQString(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}
inline std::string FromQString(const QString& s) {
    return s.toUtf8().toStdString();
}

// The control whose window is `hwnd`, or nullptr.
TWinControl* ControlOf(HWND hwnd);
void RegisterControlWindow(HWND hwnd, TWinControl* control);
void UnregisterControlWindow(HWND hwnd);
// The control a widget belongs to (walking up to the widget of a window), or nullptr.
TWinControl* ControlOfWidget(const QWidget* widget);

// The form that holds the control (the control itself when it is a form), or nullptr.
TForm* ParentForm(TControl* control);

// Makes Enter press the form's default button and Escape its cancel button while the widget
// has the focus.
void RouteDialogKeys(QWidget* widget);

// Sets the classic widget style once the Qt application exists.
void EnsureClassicLook();

// Cuts a content widget off from its control when the window goes: no signal, event or paint
// of it reaches the control afterwards (Qt may delete the widget later).
void DetachWidget(QWidget* widget);
bool Detached(const QWidget* widget);

// Gives a content widget the control's font, colours and enabled state.
void ApplyLook(QWidget* widget, TControl& control);

// The widget behind a graphic control, a child of its parent's client widget.
class GraphicWidget : public QWidget {
  public:
    GraphicWidget(TGraphicControl* owner, QWidget* parent);
    ~GraphicWidget() override;
    TGraphicControl* Owner() const { return owner_; }

  private:
    friend class ::TGraphicControl;
    TGraphicControl* owner_;
};

} // namespace glimra::vcl
