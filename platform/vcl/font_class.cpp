/*
 * Registers the font's published properties, so that a stored form can set them by dotted names
 * such as Font.Size.
 */
#include "vcl/font_class.h"

#include "vcl/classes.h"
#include "vcl/controls.h"

namespace {
// Style is a set, written as in [fsBold, fsItalic]. Reading refuses an identifier that isn't
// listed here.
const std::vector<std::pair<const char*, TFontStyle>>& FontStyleIdents() {
    static const std::vector<std::pair<const char*, TFontStyle>> idents = {
        {"fsBold", fsBold},
        {"fsItalic", fsItalic},
        {"fsUnderline", fsUnderline},
        {"fsStrikeOut", fsStrikeOut},
    };
    return idents;
}
} // namespace

void RegisterFontClass() {
    Published<TFont>("TFont", "TPersistent")
        .Color("Color", &TFont::Color, &TFont::Color)
        .Prop("Height", &TFont::Height, &TFont::Height)
        .Prop("Name", &TFont::Name, &TFont::Name)
        .Prop("Size", &TFont::Size, &TFont::Size)
        .Prop("Style", &TFont::Style, &TFont::Style, FontStyleIdents())
        .Register();
}
