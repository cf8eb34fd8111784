/*
 * Combines an edit field with two arrow buttons that step an integer. The number is kept as text:
 * Value() parses it, and a step parses it, applies the increment, clamps the result and writes it
 * back through Text(). The buttons and the Up and Down keys both end in StepUp or StepDown, and
 * losing the focus leads to Exit, which pulls a number outside the limits back in.
 */
#include "vcl/edit_qt.h"
#include "vcl/published_groups.h"
#include "vcl/vcl_qt.h"
#include "win/qt_bridge.h"

#include <QKeyEvent>
#include <charconv>

using namespace glimra::vcl;

namespace glimra::vcl {

namespace {
constexpr int kButtonWidth = 15;
}

SpinEditWidget::SpinEditWidget(TSpinEdit* spinEdit)
    : EditWidget(spinEdit), spinEdit_(spinEdit), up_(new QToolButton(this)),
      down_(new QToolButton(this)) {
    for (QToolButton* b : {up_, down_}) {
        b->setAutoRepeat(true);
        // The buttons take no focus themselves; the click handlers put it on the edit, so typing
        // can go on after a click.
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::ArrowCursor);
    }
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    connect(up_, &QToolButton::clicked, this, [this] {
        setFocus(Qt::MouseFocusReason);
        spinEdit_->StepUp();
    });
    connect(down_, &QToolButton::clicked, this, [this] {
        setFocus(Qt::MouseFocusReason);
        spinEdit_->StepDown();
    });
    setTextMargins(0, 0, kButtonWidth, 0);
}

void SpinEditWidget::resizeEvent(QResizeEvent* event) {
    EditWidget::resizeEvent(event);
    const int frame = 2;
    const int h = height() - 2 * frame;
    const int x = width() - frame - kButtonWidth;
    up_->setGeometry(x, frame, kButtonWidth, h / 2);
    // The lower button takes the odd pixel: at height 23, h is 19 and the buttons get 9 and 10.
    down_->setGeometry(x, frame + h / 2, kButtonWidth, h - h / 2);
}

void SpinEditWidget::keyPressEvent(QKeyEvent* event) {
    if (Detached(this)) return EditWidget::keyPressEvent(event);
    if (event->key() == Qt::Key_Up) {
        spinEdit_->StepUp();
        return;
    }
    if (event->key() == Qt::Key_Down) {
        spinEdit_->StepDown();
        return;
    }
    // Digits, signs and the decimal separator; other characters are refused.
    const QString text = event->text();
    // Keys such as Backspace carry no printable text and Ctrl shortcuts are let through, so
    // editing and the clipboard keep working.
    if (text.size() == 1 && text[0].isPrint() && !(event->modifiers() & Qt::ControlModifier)) {
        const QChar c = text[0];
        if (!c.isDigit() && c != '+' && c != '-' && c != '.' && c != ',') return;
    }
    EditWidget::keyPressEvent(event);
}

void SpinEditWidget::focusOutEvent(QFocusEvent* event) {
    EditWidget::focusOutEvent(event);
    if (!Detached(this)) spinEdit_->Exit();
}

} // namespace glimra::vcl

TSpinEdit::TSpinEdit(TComponent* AOwner) : TEdit(AOwner) {
    text_ = "0";
    height_ = 22;
}

void TSpinEdit::Publish() {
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

namespace {
// The integer the text spells: an optional sign and decimal digits, nothing else.
bool ParseInteger(const std::string& text, int& value) {
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = first + text.size();
    // std::from_chars takes a minus sign but no plus, so a plus is stepped over first. It reports
    // numbers too large for int, and the check on `end` refuses trailing characters, as in "12a".
    if (*first == '+') ++first;
    if (first == last) return false;
    auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last;
}
} // namespace

// Text that is no integer, empty text included, reads as minValue_, so a step from it starts
// there.
int TSpinEdit::Value() const {
    int v = 0;
    return ParseInteger(text_, v) ? v : minValue_;
}

void TSpinEdit::Value(int v) {
    Text(std::to_string(v));
}

// Both limits at 0 mean no limits. Setting one switches both on: with MaxValue 10 and MinValue 0,
// -3 clamps to 0.
bool TSpinEdit::Bounded() const {
    return minValue_ != 0 || maxValue_ != 0;
}

int TSpinEdit::Clamp(int v) const {
    if (!Bounded()) return v;
    if (v < minValue_) return minValue_;
    if (v > maxValue_) return maxValue_;
    return v;
}

void TSpinEdit::StepUp() {
    // Added in 64 bits, since INT32_MAX plus 1 would overflow an int. The sum is cut to the int
    // range before the limits apply.
    const long long next = static_cast<long long>(Value()) + increment_;
    const int v = static_cast<int>(std::clamp<long long>(next, INT32_MIN, INT32_MAX));
    Text(std::to_string(Clamp(v)));
}

void TSpinEdit::StepDown() {
    const long long next = static_cast<long long>(Value()) - increment_;
    const int v = static_cast<int>(std::clamp<long long>(next, INT32_MIN, INT32_MAX));
    Text(std::to_string(Clamp(v)));
}

void TSpinEdit::Exit() {
    const int v = Value();
    // A number inside the limits keeps its spelling, so "007" stays when 7 is allowed.
    if (Clamp(v) != v) Text(std::to_string(Clamp(v)));
}
