// The runs of properties that most standard controls publish alike, for the tables beside each
// class. Internal to platform/vcl.
#pragma once

#include "vcl/controls.h"

namespace glimra::vcl {

// mrNone .. mrYesToAll, as a stored ModalResult may spell them.
const IntIdents& ModalResultIdents();

// What every control publishes first: name, tag and bounds.
template <class T> Published<T>& Bounds(Published<T>& p) {
    return p.Prop("Name", &TComponent::Name, &TComponent::Name)
        .Prop("Tag", &TComponent::Tag, &TComponent::Tag)
        .Prop("Left", &TControl::Left, &TControl::Left)
        .Prop("Top", &TControl::Top, &TControl::Top)
        .Prop("Width", &TControl::Width, &TControl::Width)
        .Prop("Height", &TControl::Height, &TControl::Height);
}

template <class T> Published<T>& Looks(Published<T>& p) {
    return p.Prop("Caption", &TControl::Caption, &TControl::Caption)
        .Color("Color", &TControl::Color, &TControl::Color)
        .Object("Font", &TControl::Font)
        .Prop("ParentFont", &TControl::ParentFont, &TControl::ParentFont)
        .Prop("Align", &TControl::Align, &TControl::Align);
}

template <class T> Published<T>& Common(Published<T>& p) {
    return p.Prop("Cursor", &TControl::Cursor, &TControl::Cursor)
        .Prop("Hint", &TControl::Hint, &TControl::Hint)
        .Prop("HelpContext", &TControl::HelpContext, &TControl::HelpContext)
        .Prop("Enabled", &TControl::Enabled, &TControl::Enabled)
        .Prop("Visible", &TControl::Visible, &TControl::Visible);
}

template <class T> Published<T>& Events(Published<T>& p) {
    return p.Event("OnClick", &TControl::OnClick).Event("OnDblClick", &TControl::OnDblClick);
}

// A base class: its table is found through the classes below it, but no stored form creates it.
template <class T> void RegisterAbstract(const Published<T>& p) {
    ClassInfo info = p.Info();
    info.create = nullptr;
    RegisterClass(info);
}

} // namespace glimra::vcl
