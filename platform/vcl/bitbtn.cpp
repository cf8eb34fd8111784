/*
 * Paints a push button whose frame comes from the Qt style while the check mark and caption are
 * placed here, by margin and spacing. Each paint reads kind, caption, margin and spacing afresh
 * from the control, so the setters only store a value and call Changed. The kind can also imply a
 * caption, a modal result and the default state.
 */
#include "vcl/button_qt.h"
#include "vcl/published_groups.h"
#include "vcl/vcl_qt.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

using namespace glimra::vcl;

namespace glimra::vcl {

namespace {

constexpr int kGlyphSize = 18;

// The OK glyph: a green check mark.
void DrawOkGlyph(QPainter& p, QPoint at, bool enabled) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath check;
    check.moveTo(at.x() + 2, at.y() + 9);
    check.lineTo(at.x() + 7, at.y() + 14);
    check.lineTo(at.x() + 16, at.y() + 4);
    QPen pen(enabled ? QColor(0, 128, 0) : QColor(128, 128, 128), 3.0, Qt::SolidLine, Qt::SquareCap,
             Qt::MiterJoin);
    p.setPen(pen);
    p.drawPath(check);
    p.restore();
}

} // namespace

void BitBtnWidget::paintEvent(QPaintEvent* event) {
    // A detached widget is painted by Qt alone, without reading bitBtn_.
    if (Detached(this)) return QPushButton::paintEvent(event);
    QPainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style is wanted for the bevel only; glyph and caption are drawn below at computed
    // places.
    option.text.clear();
    option.icon = QIcon();
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &p, this);

    const bool glyph = bitBtn_->Kind() == bkOK;
    const QString text = ToQString(bitBtn_->Caption());
    const QFontMetrics metrics(font());
    // An & marks the mnemonic and takes no room when painted, so it is left out of the measured
    // width.
    const int textWidth = metrics.horizontalAdvance(QString(text).remove('&'));
    const int glyphWidth = glyph ? kGlyphSize : 0;
    const int inner = width();
    // While the button is held down, glyph and caption move one pixel right and down.
    const int pressed = isDown() ? 1 : 0;
    int spacing = bitBtn_->Spacing();
    int margin = bitBtn_->Margin();
    // Margin -1 centres glyph and caption together; Spacing -1 centres the caption in the
    // space the glyph leaves.
    int glyphX, textX;
    if (margin < 0) {
        if (spacing < 0) {
            // The free width is split into three equal gaps: 75 wide with an 18 glyph and a 27
            // caption leaves 30, so the gap is 10, the glyph starts at 10 and the caption at 38.
            const int gap = (inner - glyphWidth - textWidth) / 3;
            glyphX = gap;
            textX = glyphX + glyphWidth + gap;
        } else {
            // With spacing 4 and a 21 caption in a width of 75 the block is 43 wide, so the glyph
            // starts at 16 and the caption at 38. Without a glyph the spacing is dropped, which
            // centres the caption alone.
            const int total = glyphWidth + (glyph ? spacing : 0) + textWidth;
            glyphX = (inner - total) / 2;
            textX = glyphX + glyphWidth + (glyph ? spacing : 0);
        }
    } else {
        // A margin from 0 up fixes the left edge and centres nothing but, with spacing -1, the
        // caption in the rest: margin 8, glyph 18 and caption 21 in 75 put the caption at 26 + 28
        // / 2 = 40.
        glyphX = margin;
        if (spacing < 0)
            textX = glyphX + glyphWidth + (inner - glyphX - glyphWidth - textWidth) / 2;
        else
            textX = glyphX + glyphWidth + (glyph ? spacing : 0);
    }
    if (glyph)
        DrawOkGlyph(p, QPoint(glyphX + pressed, (height() - kGlyphSize) / 2 + pressed),
                    isEnabled());
    p.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    const QRect textRect(textX + pressed, pressed, textWidth + 2, height());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, text);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = textRect.adjusted(-2, 3, 0, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

} // namespace glimra::vcl

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner) {}

void TBitBtn::Publish() {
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

// Only bkOK brings values along. A caption already set is kept, and a later change to another kind
// leaves the implied values in place. The fields are written directly so that Changed runs once,
// after all are set.
void TBitBtn::Kind(TBitBtnKind v) {
    kind_ = v;
    if (v == bkOK) {
        if (caption_.empty()) caption_ = "OK";
        modalResult_ = mrOk;
        default_ = true;
    }
    Changed();
}

void TBitBtn::Margin(int v) {
    margin_ = v;
    Changed();
}

void TBitBtn::Spacing(int v) {
    spacing_ = v;
    Changed();
}

const std::vector<std::pair<const char*, TBitBtnKind>>& EnumIdents<TBitBtnKind>::List() {
    static const std::vector<std::pair<const char*, TBitBtnKind>> list = {
        {"bkCustom", bkCustom}, {"bkOK", bkOK},       {"bkCancel", bkCancel},
        {"bkHelp", bkHelp},     {"bkYes", bkYes},     {"bkNo", bkNo},
        {"bkClose", bkClose},   {"bkAbort", bkAbort}, {"bkRetry", bkRetry},
        {"bkIgnore", bkIgnore}, {"bkAll", bkAll}};
    return list;
}
