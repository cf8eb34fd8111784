/*
 * Keeps an edit control's text in step with its Qt line edit in both directions. What the user
 * types or pastes arrives through textEdited, is cut to MaxLength and the character set, and is
 * stored by Typed. Text set in code is stored first and then pushed to the widget by ShowText.
 * Both routes drop a value equal to the stored one, so OnChange reports real changes.
 */
#include "vcl/edit_qt.h"
#include "vcl/published_groups.h"
#include "vcl/vcl_qt.h"
#include "win/qt_bridge.h"

#include <QKeyEvent>
#include <QSignalBlocker>
#include <algorithm>
#include <climits>

using namespace glimra::vcl;

namespace glimra::vcl {

EditWidget::EditWidget(TEdit* edit) : edit_(edit) {
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) { Edited(t); });
}

// The selection counts as free room because typing replaces it: a full edit of 10 with 3 selected
// has room for 3. The result is negative when code has set a text longer than the limit.
int EditWidget::Room() const {
    const int limit = edit_->MaxLength();
    if (limit <= 0) return INT_MAX;
    return limit - static_cast<int>(text().size()) + static_cast<int>(selectedText().size());
}

// MaxLength limits what the user types, not the text set in code (QLineEdit's own limit would
// cut that too).
void EditWidget::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    // Backspace and similar keys carry no printable text, so they still work in a full edit.
    // Shortcuts such as Ctrl+V pass as well, and Edited trims what they insert.
    const bool inserts = !typed.isEmpty() && typed[0].isPrint() &&
                         !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (inserts && Room() < typed.size()) return;
    QLineEdit::keyPressEvent(event);
}

void EditWidget::Edited(const QString& typed) {
    QString text = typed;
    const int limit = edit_->MaxLength();
    const QString before = ToQString(edit_->Text());
    if (limit > 0 && text.size() > limit && text.size() > before.size()) {
        // Pasted beyond the limit: the edit takes only what fits.
        const int cursor = cursorPosition();
        // A text already over the limit keeps its old length. With limit 5, "abc" and "WXYZ"
        // pasted at the end, the text has 7 characters and the cursor is at 7: cut is 2, from is
        // 5, and "abcWX" remains. The cut falls just before the cursor, so it takes the tail of
        // the pasted part and spares what follows.
        const int cut =
            static_cast<int>(text.size()) - std::max(limit, static_cast<int>(before.size()));
        const int from = std::max(0, cursor - cut);
        text.remove(from, cut);
        const QSignalBlocker block(this);
        setText(text);
        setCursorPosition(from);
    }
    if (edit_->OEMConvert()) {
        // What the 8-bit character set cannot hold does not survive the round trip.
        bool replaced = false;
        for (QChar& c : text)
            if (c.unicode() > 0xFF) {
                c = QLatin1Char('?');
                replaced = true;
            }
        if (replaced) {
            const int cursor = cursorPosition();
            const QSignalBlocker block(this);
            setText(text);
            // setText moves the cursor to the end, so its place is restored. Each replacement is
            // one unit for one, which keeps the position valid.
            setCursorPosition(cursor);
        }
    }
    edit_->Typed(FromQString(text));
}

} // namespace glimra::vcl

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) {
    width_ = 121;
    height_ = 21;
    color_ = clWindow;
}

void TEdit::Publish() {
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

std::string TEdit::Text() const {
    return text_;
}

void TEdit::Text(const std::string& v) {
    if (v == text_) return;
    text_ = v;
    ShowText();
    // Values applied by the form loader raise no OnChange.
    if (!Loading()) Change();
}

// The widget already shows this text, so it isn't written back, which would move the user's
// cursor.
void TEdit::Typed(const std::string& v) {
    if (v == text_) return;
    text_ = v;
    Change();
}

void TEdit::ShowText() {
    if (!handle_) return;
    if (auto* w = dynamic_cast<QLineEdit*>(glimra::win::ClientWidget(handle_))) {
        const QString text = glimra::vcl::ToQString(text_);
        if (w->text() == text) return;
        const QSignalBlocker block(w);
        w->setText(text);
    }
}

void TEdit::MaxLength(int v) {
    // Zero means no limit, and negative values are stored as zero. A text already longer than the
    // new limit isn't cut.
    maxLength_ = v < 0 ? 0 : v;
    Changed();
}

void TEdit::Change() {
    if (onChange_) onChange_(this);
}

void TEdit::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    params.Style |= WS_TABSTOP;
}

void TEdit::CreateWnd() {
    QLineEdit* widget = nullptr;
    // The spin edit is tested first because it is a TEdit too and would otherwise get the plain
    // widget.
    if (auto* spin = dynamic_cast<TSpinEdit*>(this))
        widget = new glimra::vcl::SpinEditWidget(spin);
    else
        widget = new glimra::vcl::EditWidget(this);
    CreateWndWith(widget);
    // Text set before the window existed was just stored, so it is shown now.
    ShowText();
}

void TEdit::Changed() {
    TWinControl::Changed();
    if (!handle_) return;
    ShowText();
}
