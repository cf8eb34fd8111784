/*
 * Paints a panel and keeps the area for its child controls in step with what is painted. The paint
 * handler reads colour, bevels and caption from the TPanel it points to, so the widget holds no
 * copy of them. The bevel setters store the value, report the change and then realign the
 * children, because AlignRect takes its inset from the same fields.
 */
#include "vcl/bevel_qt.h"
#include "vcl/published_groups.h"
#include "vcl/stdctrls.h"
#include "vcl/vcl_qt.h"

#include <QPaintEvent>

using namespace glimra::vcl;

namespace glimra::vcl {

// Draws nested one-pixel frames and returns what is left inside: with width 2, a 10 by 10
// rectangle comes back as 6 by 6. The loop stops once a side is down to one pixel or less, so a
// large width cannot turn the rectangle inside out.
QRect DrawBevel(QPainter& p, QRect r, bool raised, int width) {
    const QColor light(255, 255, 255), dark(128, 128, 128);
    for (int i = 0; i < width && r.width() > 1 && r.height() > 1; ++i) {
        const QColor topLeft = raised ? light : dark;
        const QColor bottomRight = raised ? dark : light;
        p.setPen(topLeft);
        // right() and bottom() are the last pixels inside a QRect. These two lines stop one short
        // of them, so both shared corners take the bottom-right colour.
        p.drawLine(r.left(), r.top(), r.right() - 1, r.top());
        p.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
        p.setPen(bottomRight);
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        r.adjust(1, 1, -1, -1);
    }
    return r;
}

namespace {

// Draws one of the panel's bevels inside `r` (a space only takes room) and returns the
// rectangle inside it.
QRect DrawCut(QPainter& p, QRect r, TBevelCut cut, int width) {
    if (cut != bvNone && cut != bvSpace) return DrawBevel(p, r, cut == bvRaised, width);
    if (cut == bvSpace) r.adjust(width, width, -width, -width);
    return r;
}

class PanelWidget : public QWidget {
  public:
    explicit PanelWidget(TPanel* panel) : panel_(panel) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        // The widget may outlive its tie to the control, so panel_ must not be touched then.
        if (Detached(this)) return;
        QPainter p(this);
        p.fillRect(rect(), ToQColor(panel_->Color()));
        QRect r = rect();
        const int w = panel_->BevelWidth();
        r = DrawCut(p, r, panel_->BevelOuter(), w);
        r = DrawCut(p, r, panel_->BevelInner(), w);
        const std::string caption = panel_->Caption();
        if (caption.empty()) return;
        const int flags = Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine |
                          ToQtAlignment(panel_->Alignment());
        DrawCaption(p, r, flags, caption, *panel_->Font());
    }

  private:
    TPanel* panel_;
};

} // namespace
} // namespace glimra::vcl

TPanel::TPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    width_ = 185;
    height_ = 41;
}

void TPanel::Publish() {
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

void TPanel::BevelInner(TBevelCut v) {
    bevelInner_ = v;
    Changed();
    AlignControls();
}

void TPanel::BevelOuter(TBevelCut v) {
    bevelOuter_ = v;
    Changed();
    AlignControls();
}

void TPanel::BevelWidth(int v) {
    // Widths below 1 become 1, so a width of 0 does not hide a bevel; bvNone does.
    bevelWidth_ = v < 1 ? 1 : v;
    Changed();
    AlignControls();
}

void TPanel::Alignment(TAlignment v) {
    alignment_ = v;
    Changed();
}

void TPanel::CreateWnd() {
    CreateWndWith(new glimra::vcl::PanelWidget(this));
}

// Must take off the same room as the two DrawCut calls in the paint handler, so bvSpace counts as
// well. With width 2 and both bevels set, the children lose 4 pixels on each side.
RECT TPanel::AlignRect() {
    RECT r = TCustomControl::AlignRect();
    int inset = 0;
    if (bevelOuter_ != bvNone) inset += bevelWidth_;
    if (bevelInner_ != bvNone) inset += bevelWidth_;
    return RECT{r.left + inset, r.top + inset, r.right - inset, r.bottom - inset};
}

const std::vector<std::pair<const char*, TBevelCut>>& EnumIdents<TBevelCut>::List() {
    static const std::vector<std::pair<const char*, TBevelCut>> list = {
        {"bvNone", bvNone}, {"bvLowered", bvLowered}, {"bvRaised", bvRaised}, {"bvSpace", bvSpace}};
    return list;
}
