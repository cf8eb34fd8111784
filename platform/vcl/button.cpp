/*
 * Ties a TButton to the Qt push button behind it. A click in the widget calls TButton::Click,
 * which runs the handler and then hands the modal result to the form; Changed carries caption and
 * default state the other way.
 */
#include "vcl/button_qt.h"
#include "vcl/published_groups.h"
#include "vcl/vcl_qt.h"
#include "win/qt_bridge.h"

using namespace glimra::vcl;

namespace glimra::vcl {

QPushButton* NewButtonWidget(TButton* button) {
    // A TBitBtn is a TButton too and shares its CreateWnd, so the derived class has to be tested
    // for first.
    if (auto* bitBtn = dynamic_cast<TBitBtn*>(button)) return new BitBtnWidget(bitBtn);
    return new ButtonWidget(button);
}

ButtonWidget::ButtonWidget(TButton* button) : button_(button) {
    // Enter presses a focused button, as in a dialog.
    setAutoDefault(true);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this, [this] { button_->Click(); });
}

} // namespace glimra::vcl

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
    width_ = 75;
    height_ = 25;
}

void TButton::Publish() {
    Published<TButton> p("TButton", "TWinControl");
    Bounds(p)
        .Prop("Cancel", &TButton::Cancel, &TButton::Cancel)
        .Prop("Default", &TButton::Default, &TButton::Default)
        .Prop("ModalResult", &TButton::ModalResult, &TButton::ModalResult, ModalResultIdents());
    Looks(p).Prop("TabOrder", &TWinControl::TabOrder, &TWinControl::TabOrder);
    Common(p);
    Events(p).Register();
}

void TButton::Default(bool v) {
    default_ = v;
    Changed();
}

void TButton::Click() {
    TControl::Click();
    // Read after the handler has run, so a handler can set mrNone to keep the result from reaching
    // the form.
    if (modalResult_ != mrNone)
        if (TForm* form = glimra::vcl::ParentForm(this)) form->ModalResult(modalResult_);
}

void TButton::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    params.Style |= WS_TABSTOP;
}

void TButton::CreateWnd() {
    CreateWndWith(NewButtonWidget(this));
}

void TButton::Changed() {
    TWinControl::Changed();
    // Without a window the values wait in the fields; CreateHandle calls Changed once the widget
    // exists.
    if (!handle_) return;
    if (auto* w = dynamic_cast<QPushButton*>(glimra::win::ClientWidget(handle_))) {
        w->setText(glimra::vcl::ToQString(caption_));
        w->setDefault(default_);
    }
}
