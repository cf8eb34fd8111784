/*
 * Shows a caption without a window of its own and keeps the label's bounds fitted to it. The
 * setters store a value, then refit the bounds, report a change or both; the widget keeps no copy
 * of the state and reads the label again at each paint. Wrapped text is measured and painted with
 * the same TextFlags, so the height found suits the lines drawn.
 */
#include "vcl/published_groups.h"
#include "vcl/stdctrls.h"
#include "vcl/vcl_qt.h"
#include "win/qt_bridge.h"

#include <QFontMetrics>
#include <QPainter>

using namespace glimra::vcl;

namespace glimra::vcl {
namespace {

int TextFlags(const TLabel& label) {
    int flags = Qt::AlignTop | Qt::TextShowMnemonic | ToQtAlignment(label.Alignment());
    flags |= label.WordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine;
    return flags;
}

class LabelWidget : public GraphicWidget {
  public:
    explicit LabelWidget(TLabel* label) : GraphicWidget(label, nullptr), label_(label) {
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (!label_->Transparent() && !label_->ParentColor())
            p.fillRect(rect(), ToQColor(label_->Color()));
        DrawCaption(p, rect(), TextFlags(*label_), label_->Caption(), *label_->Font());
    }
    void mouseReleaseEvent(QMouseEvent*) override { label_->Click(); }

  private:
    TLabel* label_;
};

} // namespace
} // namespace glimra::vcl

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
    width_ = 65;
    height_ = 17;
}

void TLabel::Publish() {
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

void TLabel::AutoSize(bool v) {
    autoSize_ = v;
    AdjustBounds();
}

void TLabel::Alignment(TAlignment v) {
    alignment_ = v;
    Changed();
}

void TLabel::WordWrap(bool v) {
    wordWrap_ = v;
    AdjustBounds();
    Changed();
}

void TLabel::Transparent(bool v) {
    transparent_ = v;
    Changed();
}

glimra::vcl::GraphicWidget* TLabel::NewPeer() {
    return new glimra::vcl::LabelWidget(this);
}

void TLabel::Changed() {
    if (!adjusting_) AdjustBounds();
    TGraphicControl::Changed();
}

// The adjusting_ flag stops a Changed raised from within SetBounds from measuring again.
void TLabel::AdjustBounds() {
    // Stored bounds stand until the whole stored label is known.
    if (!autoSize_ || Loading() || adjusting_) return;
    glimra::win::EnsureApplication();
    const QFontMetrics metrics(glimra::vcl::ToQFont(font_));
    // An empty caption is measured as one space, so the label keeps the height of a line.
    const QString text = glimra::vcl::ToQString(caption_.empty() ? std::string(" ") : caption_);
    QRect r;
    // Wrapped text keeps the width and seeks its height. Otherwise the mnemonic marker is left
    // out, as it is not drawn: "&Name" is as wide as "Name".
    if (wordWrap_)
        r = metrics.boundingRect(QRect(0, 0, width_, 100000), glimra::vcl::TextFlags(*this), text);
    else
        r = QRect(0, 0,
                  metrics.horizontalAdvance(text.contains('&') ? QString(text).remove('&') : text),
                  metrics.height());
    int left = left_;
    const int width = wordWrap_ ? width_ : r.width();
    // Keeps the right edge in place: left 10, width 65 and a text 40 wide give left 35, and the
    // edge stays at 75.
    if (alignment_ == taRightJustify) left = left_ + width_ - width;
    adjusting_ = true;
    SetBounds(left, top_, width, r.height());
    adjusting_ = false;
}
