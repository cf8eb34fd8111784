// Enter presses the form's default button, Escape its cancel button.
#include "vcl/stdctrls.h"
#include "vcl/vcl_qt.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace glimra::vcl {

namespace {

// Searches depth first in control order, so a button inside an earlier panel wins over one placed
// later on the form itself. A hidden or disabled container is skipped together with its contents.
template <class Flag> TButton* FindButton(TWinControl& container, Flag flag) {
    for (int i = 0; i < container.ControlCount(); ++i) {
        TControl* c = container.Controls(i);
        if (!c->Visible() || !c->Enabled()) continue;
        if (auto* b = dynamic_cast<TButton*>(c); b && flag(*b)) return b;
        if (auto* w = dynamic_cast<TWinControl*>(c))
            if (TButton* found = FindButton(*w, flag)) return found;
    }
    return nullptr;
}

class DialogKeys : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool escape = key->key() == Qt::Key_Escape;
        // Alt and Ctrl combinations pass through untouched, while Shift+Enter still counts as
        // Enter.
        if ((!enter && !escape) || (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier)))
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || Detached(widget)) return false;
        // A focused button answers Enter itself.
        if (enter && qobject_cast<QAbstractButton*>(widget)) return false;
        TForm* form = ParentForm(ControlOfWidget(widget));
        if (!form) return false;
        TButton* button = FindButton(
            *form, [enter](const TButton& b) { return enter ? b.Default() : b.Cancel(); });
        if (!button) return false;
        button->Click();
        // Returning true swallows the key, so the focused widget doesn't act on it too. Nothing of
        // the form is used after Click, whose handler may do anything to it.
        return true;
    }
};

} // namespace

void RouteDialogKeys(QWidget* widget) {
    static DialogKeys* filter = new DialogKeys();
    // One filter object serves the whole process and is never freed. Removing it first keeps a
    // repeated call from adding it twice and puts it in front of the filters installed earlier.
    widget->removeEventFilter(filter);
    widget->installEventFilter(filter);
}

} // namespace glimra::vcl
