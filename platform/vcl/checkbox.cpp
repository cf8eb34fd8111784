/*
 * Keeps the checked state of a TCheckBox and its Qt widget the same. A user's click arrives
 * through Clicked, while Checked and Click change the state from code and push it to the widget
 * through Changed. All three run the click handler.
 */
#include "vcl/published_groups.h"
#include "vcl/stdctrls.h"
#include "vcl/vcl_qt.h"
#include "win/qt_bridge.h"

#include <QCheckBox>
#include <QSignalBlocker>

using namespace glimra::vcl;

namespace glimra::vcl {

class CheckBoxWidget : public QCheckBox {
  public:
    // Qt emits clicked for a user's click but not for setChecked, so updates from Changed do not
    // come back here.
    explicit CheckBoxWidget(TCheckBox* box) {
        connect(this, &QCheckBox::clicked, this, [box](bool checked) { box->Clicked(checked); });
    }
};

} // namespace glimra::vcl

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner) {
    width_ = 97;
    height_ = 17;
}

void TCheckBox::Publish() {
    Published<TCheckBox> p("TCheckBox", "TWinControl");
    Bounds(p);
    Looks(p)
        .Prop("Checked", &TCheckBox::Checked, &TCheckBox::Checked)
        .Prop("TabOrder", &TWinControl::TabOrder, &TWinControl::TabOrder);
    Common(p);
    Events(p).Register();
}

void TCheckBox::Checked(bool v) {
    if (v == checked_) return;
    checked_ = v;
    Changed();
    // Setting the state from code counts as a click, except while stored properties are being
    // loaded.
    if (!Loading()) TControl::Click();
}

void TCheckBox::Click() {
    checked_ = !checked_;
    Changed();
    TControl::Click();
}

void TCheckBox::Clicked(bool checked) {
    // The widget already shows the new state, so Changed is not needed.
    checked_ = checked;
    TControl::Click();
}

void TCheckBox::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    params.Style |= WS_TABSTOP;
}

void TCheckBox::CreateWnd() {
    CreateWndWith(new glimra::vcl::CheckBoxWidget(this));
}

void TCheckBox::Changed() {
    TWinControl::Changed();
    if (!handle_) return;
    if (auto* w = dynamic_cast<QCheckBox*>(glimra::win::ClientWidget(handle_))) {
        // Keeps setChecked from emitting toggled for a change the control itself made.
        const QSignalBlocker block(w);
        w->setText(glimra::vcl::ToQString(caption_));
        w->setChecked(checked_);
    }
}
