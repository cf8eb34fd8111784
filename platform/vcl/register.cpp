// The published tables of TForm and the standard controls.
#include "vcl/forms.h"
#include "vcl/stdctrls.h"

namespace {

const IntIdents& ModalResultIdents() {
    static const IntIdents idents = {{"mrNone", mrNone},        {"mrOk", mrOk},
                                     {"mrCancel", mrCancel},    {"mrAbort", mrAbort},
                                     {"mrRetry", mrRetry},      {"mrIgnore", mrIgnore},
                                     {"mrYes", mrYes},          {"mrNo", mrNo},
                                     {"mrAll", mrAll},          {"mrNoToAll", mrNoToAll},
                                     {"mrYesToAll", mrYesToAll}};
    return idents;
}

// What every control publishes first: name, tag and bounds.
template <class T> Published<T>& Bounds(Published<T>& p) {
    return p.Prop("Name", &TComponent::Name, &TComponent::Name)
        .Prop("Tag", &TComponent::Tag, &TComponent::Tag)
        .Prop("Left", &TControl::Left, &TControl::Left)
        .Prop("Top", &TControl::Top, &TControl::Top)
        .Prop("Width", &TControl::Width, &TControl::Width)
        .Prop("Height", &TControl::Height, &TControl::Height);
}

template <class T> Published<T>& Common(Published<T>& p) {
    return p.Prop("Cursor", &TControl::Cursor, &TControl::Cursor)
        .Prop("Hint", &TControl::Hint, &TControl::Hint)
        .Prop("HelpContext", &TControl::HelpContext, &TControl::HelpContext)
        .Prop("Enabled", &TControl::Enabled, &TControl::Enabled)
        .Prop("Visible", &TControl::Visible, &TControl::Visible);
}

template <class T> Published<T>& Looks(Published<T>& p) {
    return p.Prop("Caption", &TControl::Caption, &TControl::Caption)
        .Color("Color", &TControl::Color, &TControl::Color)
        .Object("Font", &TControl::Font)
        .Prop("ParentFont", &TControl::ParentFont, &TControl::ParentFont)
        .Prop("Align", &TControl::Align, &TControl::Align);
}

template <class T> Published<T>& Events(Published<T>& p) {
    return p.Event("OnClick", &TControl::OnClick).Event("OnDblClick", &TControl::OnDblClick);
}

void RegisterBases() {
    auto bases = [](auto published) {
        auto& p = Bounds(published);
        Looks(p);
        Common(p);
        Events(p);
        ClassInfo info = p.Info();
        info.create = nullptr;
        RegisterClass(info);
    };
    bases(Published<TControl>("TControl", "TComponent"));
    {
        Published<TWinControl> p("TWinControl", "TControl");
        Bounds(p);
        Looks(p);
        p.Prop("TabOrder", &TWinControl::TabOrder, &TWinControl::TabOrder);
        Common(p);
        Events(p);
        ClassInfo info = p.Info();
        info.create = nullptr;
        RegisterClass(info);
    }
    ClassInfo custom = Published<TCustomControl>("TCustomControl", "TWinControl").Info();
    custom.create = nullptr;
    RegisterClass(custom);
    ClassInfo graphic = Published<TGraphicControl>("TGraphicControl", "TControl").Info();
    graphic.create = nullptr;
    RegisterClass(graphic);
}

void RegisterForm() {
    Published<TForm> p("TForm", "TWinControl");
    Bounds(p)
        .Prop("ClientWidth", &TControl::ClientWidth, &TControl::ClientWidth)
        .Prop("ClientHeight", &TControl::ClientHeight, &TControl::ClientHeight)
        .Prop("BorderStyle", &TForm::BorderStyle, &TForm::BorderStyle)
        .Prop("Position", &TForm::Position, &TForm::Position)
        .Ref("ActiveControl", &TForm::ActiveControl, &TForm::ActiveControl)
        .Prop("Caption", &TControl::Caption, &TControl::Caption)
        .Color("Color", &TControl::Color, &TControl::Color)
        .Object("Font", &TControl::Font)
        .Prop("PixelsPerInch", &TForm::PixelsPerInch, &TForm::PixelsPerInch)
        .Prop("TextHeight", &TForm::TextHeight, &TForm::TextHeight)
        .Prop("Hint", &TControl::Hint, &TControl::Hint)
        .Prop("HelpContext", &TControl::HelpContext, &TControl::HelpContext)
        .Prop("Enabled", &TControl::Enabled, &TControl::Enabled)
        .Prop("Visible", &TForm::Visible, &TForm::Visible)
        .Prop("ModalResult", &TForm::ModalResult, &TForm::ModalResult, ModalResultIdents())
        .Event("OnCreate", &TForm::OnCreate)
        .Event("OnDestroy", &TForm::OnDestroy)
        .Event("OnShow", &TForm::OnShow)
        .Event("OnClick", &TControl::OnClick)
        .Register();
}

void RegisterPanel() {
    Published<TPanel> p("TPanel", "TCustomControl");
    Bounds(p)
        .Prop("Alignment", &TPanel::Alignment, &TPanel::Alignment)
        .Prop("BevelInner", &TPanel::BevelInner, &TPanel::BevelInner)
        .Prop("BevelOuter", &TPanel::BevelOuter, &TPanel::BevelOuter)
        .Prop("BevelWidth", &TPanel::BevelWidth, &TPanel::BevelWidth);
    Looks(p).Prop("TabOrder", &TWinControl::TabOrder, &TWinControl::TabOrder);
    Common(p);
    Events(p).Register();
}

void RegisterLabel() {
    Published<TLabel> p("TLabel", "TGraphicControl");
    Bounds(p)
        .Prop("Alignment", &TLabel::Alignment, &TLabel::Alignment)
        .Prop("AutoSize", &TLabel::AutoSize, &TLabel::AutoSize)
        .Prop("WordWrap", &TLabel::WordWrap, &TLabel::WordWrap)
        .Prop("Transparent", &TLabel::Transparent, &TLabel::Transparent);
    Looks(p);
    Common(p);
    Events(p).Register();
}

void RegisterButtons() {
    {
        Published<TButton> p("TButton", "TWinControl");
        Bounds(p)
            .Prop("Cancel", &TButton::Cancel, &TButton::Cancel)
            .Prop("Default", &TButton::Default, &TButton::Default)
            .Prop("ModalResult", &TButton::ModalResult, &TButton::ModalResult, ModalResultIdents());
        Looks(p).Prop("TabOrder", &TWinControl::TabOrder, &TWinControl::TabOrder);
        Common(p);
        Events(p).Register();
    }
    {
        // Kind comes before the values it implies, so that stored ones override it.
        Published<TBitBtn> p("TBitBtn", "TButton");
        Bounds(p)
            .Prop("Kind", &TBitBtn::Kind, &TBitBtn::Kind)
            .Prop("Cancel", &TButton::Cancel, &TButton::Cancel)
            .Prop("Default", &TButton::Default, &TButton::Default)
            .Prop("ModalResult", &TButton::ModalResult, &TButton::ModalResult, ModalResultIdents())
            .Prop("Margin", &TBitBtn::Margin, &TBitBtn::Margin)
            .Prop("Spacing", &TBitBtn::Spacing, &TBitBtn::Spacing);
        Looks(p).Prop("TabOrder", &TWinControl::TabOrder, &TWinControl::TabOrder);
        Common(p);
        Events(p).Register();
    }
}

void RegisterEdits() {
    {
        Published<TEdit> p("TEdit", "TWinControl");
        Bounds(p);
        Looks(p)
            .Prop("MaxLength", &TEdit::MaxLength, &TEdit::MaxLength)
            .Prop("OEMConvert", &TEdit::OEMConvert, &TEdit::OEMConvert)
            .Prop("TabOrder", &TWinControl::TabOrder, &TWinControl::TabOrder)
            .Prop("Text", &TEdit::Text, &TEdit::Text);
        Common(p);
        Events(p).Event("OnChange", &TEdit::OnChange).Register();
    }
    {
        // The bounds come before Value; Value spells the text.
        Published<TSpinEdit> p("TSpinEdit", "TEdit");
        Bounds(p);
        Looks(p)
            .Prop("Increment", &TSpinEdit::Increment, &TSpinEdit::Increment)
            .Prop("MaxLength", &TEdit::MaxLength, &TEdit::MaxLength)
            .Prop("MaxValue", &TSpinEdit::MaxValue, &TSpinEdit::MaxValue)
            .Prop("MinValue", &TSpinEdit::MinValue, &TSpinEdit::MinValue)
            .Prop("TabOrder", &TWinControl::TabOrder, &TWinControl::TabOrder)
            .Prop("Value", &TSpinEdit::Value, &TSpinEdit::Value);
        Common(p);
        Events(p).Event("OnChange", &TEdit::OnChange).Register();
    }
}

void RegisterCheckBox() {
    Published<TCheckBox> p("TCheckBox", "TWinControl");
    Bounds(p);
    Looks(p)
        .Prop("Checked", &TCheckBox::Checked, &TCheckBox::Checked)
        .Prop("TabOrder", &TWinControl::TabOrder, &TWinControl::TabOrder);
    Common(p);
    Events(p).Register();
}

} // namespace

void RegisterStandardClasses() {
    RegisterBases();
    RegisterForm();
    RegisterPanel();
    RegisterLabel();
    RegisterButtons();
    RegisterEdits();
    RegisterCheckBox();
}
