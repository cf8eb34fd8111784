/*
 * Turns a test's requests into Qt events sent to the widgets behind the controls, so that the
 * widgets' own event handling runs as it does for real input. Controls are resolved to widgets
 * through their window handles and virtual keys to Qt keys with text; both go out as press and
 * release pairs through the same small helpers. Modal windows arrive through the vcl hook and are
 * wrapped in an object that reads the form and answers it with those helpers. Key input goes to
 * whatever has the focus, so typing into a control focuses it first.
 */
#include "support/vcl/testing.h"

#include "vcl/modal_qt.h"
#include "vcl/vcl_qt.h"
#include "win/qt_bridge.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <stdexcept>

namespace glimra::testing {

namespace {

// Walks the controls depth first, in the order the container lists them. The button test comes
// first, so a button is collected and not searched as a container.
void CollectButtons(TWinControl& container, std::vector<TButton*>& out) {
    for (int i = 0; i < container.ControlCount(); ++i) {
        TControl* c = container.Controls(i);
        if (auto* b = dynamic_cast<TButton*>(c))
            out.push_back(b);
        else if (auto* w = dynamic_cast<TWinControl*>(c))
            CollectButtons(*w, out);
    }
}

QWidget* WidgetOf(TControl& control) {
    if (auto* w = dynamic_cast<TWinControl*>(&control)) return win::ClientWidget(w->Handle());
    // A graphic control: its widget is the child of the parent's client widget at its place.
    TWinControl* parent = control.Parent();
    // A graphic control without a parent is on no window, so there is nothing to look up.
    if (!parent) return nullptr;
    QWidget* client = win::ClientWidget(parent->Handle());
    if (!client) return nullptr;
    // Left and Top are relative to the parent's client area, the coordinates childAt takes. The
    // middle is probed: a control at 10,20 of size 40x16 is looked up at 30,28. The result is null
    // when no visible child lies there.
    return client->childAt(control.Left() + control.Width() / 2,
                           control.Top() + control.Height() / 2);
}

// sendEvent delivers at once, so the click's handlers have run when this returns; a modal loop
// started by the click therefore has to end first.
void SendClick(QWidget* widget, QPoint at) {
    const QPointF local(at);
    const QPointF global(widget->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // Qt's buttons argument is the state after the event: the left button during the press, none
    // after the release.
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Returns the Qt key and puts the character it types in `text`. Letters come out in lower case
// because no Shift is sent: 'C' gives Key_C with "c". Navigation keys and Delete leave the text
// empty, and a key outside the table throws.
Qt::Key QtKey(UINT vk, QString& text) {
    text.clear();
    if (vk >= '0' && vk <= '9') {
        text = QChar(static_cast<char16_t>(vk));
        return static_cast<Qt::Key>(Qt::Key_0 + (vk - '0'));
    }
    if (vk >= 'A' && vk <= 'Z') {
        text = QChar(static_cast<char16_t>(vk - 'A' + 'a'));
        return static_cast<Qt::Key>(Qt::Key_A + (vk - 'A'));
    }
    switch (vk) {
    case VK_RETURN:
        text = "\r";
        return Qt::Key_Return;
    case VK_ESCAPE:
        text = QString(QChar(27));
        return Qt::Key_Escape;
    case VK_SPACE:
        text = " ";
        return Qt::Key_Space;
    case keys::Back:
        text = QString(QChar(8));
        return Qt::Key_Backspace;
    case keys::Tab:
        text = "\t";
        return Qt::Key_Tab;
    case keys::End:
        return Qt::Key_End;
    case keys::Home:
        return Qt::Key_Home;
    case keys::Left:
        return Qt::Key_Left;
    case keys::Up:
        return Qt::Key_Up;
    case keys::Right:
        return Qt::Key_Right;
    case keys::Down:
        return Qt::Key_Down;
    case keys::Delete:
        return Qt::Key_Delete;
    default:
        throw std::invalid_argument("no key for virtual key " + std::to_string(vk));
    }
}

// The application's focus widget wins, even over `within`. Before the platform has activated a
// window there is none; then the widget that `within`'s window remembers as its focus is used, or
// that window itself. Without `within` the result can be null, which SendKey rejects.
QWidget* FocusWidget(QWidget* within = nullptr) {
    if (QWidget* w = QApplication::focusWidget()) return w;
    if (within) {
        if (QWidget* w = within->window()->focusWidget()) return w;
        return within->window();
    }
    return QApplication::activeWindow();
}

void SendKey(QWidget* target, Qt::Key key, const QString& text) {
    if (!target) throw std::logic_error("no widget has the keyboard focus");
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// Looks at the live form on each call, so captions and buttons are those of the moment. It holds a
// copy of the modal info, but the form in it is not owned and must still exist when a method is
// called.
class FormWindow : public ModalWindow {
  public:
    explicit FormWindow(const vcl::ModalInfo& info) : info_(info) {}
    std::string Caption() const override { return info_.form->Caption(); }
    std::string Text() const override { return info_.messageDialog ? info_.text : ""; }
    std::vector<std::string> Buttons() const override {
        std::vector<TButton*> buttons;
        CollectButtons(*info_.form, buttons);
        std::vector<std::string> captions;
        for (TButton* b : buttons)
            captions.push_back(b->Caption());
        return captions;
    }
    TForm* Form() const override { return info_.messageDialog ? nullptr : info_.form; }
    // The caption must match exactly, accelerator mark included: "&Yes" finds the button, "Yes"
    // throws. Of several buttons with the same caption the first in the walk is clicked.
    void Click(const std::string& caption) override {
        std::vector<TButton*> buttons;
        CollectButtons(*info_.form, buttons);
        for (TButton* b : buttons)
            if (b->Caption() == caption) {
                ClickOn(*b);
                return;
            }
        throw std::invalid_argument("the window \"" + Caption() + "\" has no button \"" + caption +
                                    "\"");
    }
    void PressKey(UINT virtualKey) override {
        QString text;
        const Qt::Key key = QtKey(virtualKey, text);
        // The form's client widget is the fallback because the window may not be active yet when
        // the handler answers it.
        SendKey(FocusWidget(win::ClientWidget(info_.form->Handle())), key, text);
    }
    bool Screenshot(const std::string& pngPath) const override {
        return SaveScreenshot(*info_.form, pngPath);
    }
    // One pixel of tolerance absorbs the integer halving. On an area 1920 wide starting at 0,
    // QRect gives the centre as 959, while a form 400 wide at 760 gives 960.
    bool Centred() const override {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return false;
        const QRect area = screen->availableGeometry();
        TForm& f = *info_.form;
        return std::abs(f.Left() + f.Width() / 2 - area.center().x()) <= 1 &&
               std::abs(f.Top() + f.Height() / 2 - area.center().y()) <= 1;
    }
    void CloseBox() override {
        // close() sends the widget a close event, so the form's own handling of closing runs
        // first.
        if (QWidget* frame = win::FrameWidget(info_.form->Handle())) frame->close();
    }

  private:
    vcl::ModalInfo info_;
};

} // namespace

void OnModalShown(std::function<void(ModalWindow&)> handler) {
    // An empty handler must be passed on as empty: wrapped in the lambda below it would count as
    // set, and calling it would throw.
    if (!handler) {
        vcl::OnModalShown({});
        return;
    }
    vcl::OnModalShown([handler = std::move(handler)](const vcl::ModalInfo& info,
                                                     std::shared_ptr<void>& keep) {
        auto window = std::make_shared<FormWindow>(info);
        // Stored before the handler runs, so that a handler may keep the window's address and
        // answer later.
        keep = window; // valid until the modal loop ends
        handler(*window);
    });
}

void Focus(TWinControl& control) {
    control.SetFocus();
    QWidget* widget = win::ClientWidget(control.Handle());
    if (!widget) return;
    QWidget* window = widget->window();
    // Activation is asynchronous on most platforms; the focus events come with it.
    for (int i = 0; i < 20 && !window->isActiveWindow(); ++i) {
        window->activateWindow();
        QApplication::processEvents();
    }
    // If 20 rounds bring no activation from the platform, Qt is told that the window is active,
    // because a widget gets the keyboard focus only in the active window.
    if (!window->isActiveWindow()) QApplication::setActiveWindow(window);
    widget->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
}

TWinControl* FocusedControl() {
    QWidget* focus = QApplication::focusWidget();
    // Before the platform has activated the window, its focus widget is the one it will get.
    if (!focus)
        if (QWidget* window = QApplication::activeModalWidget()) focus = window->focusWidget();
    return focus ? vcl::ControlOfWidget(focus) : nullptr;
}

void PressKey(UINT virtualKey) {
    QString text;
    const Qt::Key key = QtKey(virtualKey, text);
    // No fallback window is given, so with neither a focus widget nor an active window this
    // throws.
    SendKey(FocusWidget(), key, text);
}

void Type(TWinControl& control, const std::string& text) {
    Focus(control);
    // Taken once: all characters go to this widget, even if one of them moves the focus.
    QWidget* target = FocusWidget(win::ClientWidget(control.Handle()));
    // The key code ignores case and the text carries it: "b" and "B" are both Key_B. Other ASCII
    // characters use their own code, which Qt's key values share, and characters beyond ASCII go
    // as Key_unknown with their text.
    for (QChar c : vcl::ToQString(text)) {
        Qt::Key key = Qt::Key_unknown;
        if (c.isDigit())
            key = static_cast<Qt::Key>(Qt::Key_0 + c.digitValue());
        else if (c.isLetter() && c.toUpper().unicode() >= 'A' && c.toUpper().unicode() <= 'Z')
            key = static_cast<Qt::Key>(Qt::Key_A + (c.toUpper().unicode() - 'A'));
        else if (c.unicode() < 0x80)
            key = static_cast<Qt::Key>(c.unicode());
        SendKey(target, key, QString(c));
    }
}

void ClearText(TEdit& edit) {
    Focus(edit);
    QWidget* target = FocusWidget(win::ClientWidget(edit.Handle()));
    // SendKey sends no modifiers, so Ctrl+A is built by hand; with Control held the edit takes it
    // as "select all" and not as a typed letter.
    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, "a");
    QApplication::sendEvent(target, &selectAll);
    SendKey(target, Qt::Key_Delete, QString());
}

void ClickOn(TControl& control) {
    QWidget* w = WidgetOf(control);
    if (!w) throw std::logic_error("the control " + control.Name() + " has no widget to click");
    SendClick(w, w->rect().center());
}

void ClickSpinButton(TSpinEdit& spinEdit, bool up) {
    QWidget* edit = win::ClientWidget(spinEdit.Handle());
    if (!edit) throw std::logic_error("the spin edit " + spinEdit.Name() + " has no widget");
    // The buttons sit inside the right edge of the edit, up above down.
    const QRect r = edit->rect();
    // Probes 6 pixels in from the right, a quarter of the height from the top or bottom. For an
    // edit of 60x24 that is 53,6 for up and 53,17 for down.
    QWidget* button =
        edit->childAt(r.right() - 6, up ? r.top() + r.height() / 4 : r.bottom() - r.height() / 4);
    if (!button) throw std::logic_error("the spin edit " + spinEdit.Name() + " has no buttons");
    SendClick(button, button->rect().center());
}

bool SaveScreenshot(TWinControl& control, const std::string& pngPath) {
    QWidget* w = win::FrameWidget(control.Handle());
    if (!w) return false;
    // Lets pending layout and paint events run first, so that the picture shows the current state.
    QApplication::processEvents();
    return w->grab().save(vcl::ToQString(pngPath), "PNG");
}

} // namespace glimra::testing

