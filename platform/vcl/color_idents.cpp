/*
 * Maps colour identifiers to their numbers. Plain colours hold red in the lowest byte, then green,
 * then blue, so clYellow is 0x00FFFF and clAqua is 0xFFFF00; system colours hold an index with the
 * top bit set instead.
 */
#include "vcl/classes.h"
#include "vcl/controls.h"

namespace {
constexpr std::int64_t SystemColor(int index) {
    // Index 13 gives 0x8000000D. The cast to TColor comes before the widening to 64 bits, so the
    // entry equals what a TColor holding the same colour widens to, whatever its sign.
    return static_cast<TColor>(0x80000000u | static_cast<unsigned>(index));
}
} // namespace

const IntIdents& ColorIdents() {
    // Built on the first call, so code that runs during static initialisation can already use it.
    static const IntIdents idents = {
        {"clBlack", clBlack},
        {"clMaroon", clMaroon},
        {"clNavy", clNavy},
        {"clBlue", clBlue},
        {"clSilver", clSilver},
        {"clGray", clGray},
        {"clWhite", clWhite},
        {"clRed", clRed},
        {"clBtnFace", clBtnFace},
        {"clWindow", clWindow},
        {"clWindowText", clWindowText},
        {"clGreen", 0x008000},
        {"clOlive", 0x008080},
        {"clPurple", 0x800080},
        {"clTeal", 0x808000},
        {"clLime", 0x00FF00},
        {"clYellow", 0x00FFFF},
        {"clFuchsia", 0xFF00FF},
        {"clAqua", 0xFFFF00},
        // The remaining system colours: the display's colour of that index.
        {"clScrollBar", SystemColor(0)},
        {"clBackground", SystemColor(1)},
        {"clActiveCaption", SystemColor(2)},
        {"clInactiveCaption", SystemColor(3)},
        {"clMenu", SystemColor(4)},
        {"clWindowFrame", SystemColor(6)},
        {"clMenuText", SystemColor(7)},
        {"clCaptionText", SystemColor(9)},
        {"clActiveBorder", SystemColor(10)},
        {"clInactiveBorder", SystemColor(11)},
        {"clAppWorkSpace", SystemColor(12)},
        {"clHighlight", SystemColor(13)},
        {"clHighlightText", SystemColor(14)},
        {"clBtnShadow", SystemColor(16)},
        {"clGrayText", SystemColor(17)},
        {"clBtnText", SystemColor(18)},
        {"clInactiveCaptionText", SystemColor(19)},
        {"clBtnHighlight", SystemColor(20)},
    };
    return idents;
}
