/*
 * Builds the standard message box as an ordinary form made of an icon, a wrapped label and a row
 * of buttons, then runs it modally and returns the pressed button's result. The message kind
 * selects caption and icon, and the requested set selects buttons from a fixed table. Layout runs
 * from top to bottom: the icon decides where the text starts, the measured text decides where the
 * buttons go, and both decide the client size. The form class keeps its text so that other code
 * can recognise a message box and read what it says.
 */
#include "vcl/dialogs.h"

#include "vcl/modal_qt.h"
#include "vcl/stdctrls.h"
#include "vcl/vcl_qt.h"
#include "win/qt_bridge.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <memory>

namespace glimra::vcl {

namespace {

constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 6;
constexpr int kTextWidthLimit = 360;

// The standard icon of a message kind, drawn on the dialog.
class IconWidget : public GraphicWidget {
  public:
    IconWidget(TGraphicControl* owner, QStyle::StandardPixmap icon)
        : GraphicWidget(owner, nullptr), icon_(icon) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawPixmap(0, 0, style()->standardIcon(icon_).pixmap(kIconSize, kIconSize));
    }

  private:
    QStyle::StandardPixmap icon_;
};

// The control keeps the icon kind until NewPeer is called, which hands it to the widget that
// paints it.
class TDialogIcon : public TGraphicControl {
  public:
    TDialogIcon(TComponent* owner, QStyle::StandardPixmap icon)
        : TGraphicControl(owner), icon_(icon) {}

  protected:
    GraphicWidget* NewPeer() override { return new IconWidget(this, icon_); }

  private:
    QStyle::StandardPixmap icon_;
};

struct DialogButton {
    TMsgDlgBtn button;
    const char* caption;
    TModalResult result;
};

// The table order is the order of the buttons on screen, whatever the order of the caller's set.
// MessageDlg also picks the OK entry by its index 2, so inserting or moving rows above it changes
// that fallback. Help carries mrNone, the value on which a modal form keeps waiting, so its result
// can't end the dialog.
const std::vector<DialogButton>& DialogButtons() {
    static const std::vector<DialogButton> buttons = {
        {mbYes, "&Yes", mrYes},
        {mbNo, "&No", mrNo},
        {mbOK, "OK", mrOk},
        {mbCancel, "Cancel", mrCancel},
        {mbAbort, "&Abort", mrAbort},
        {mbRetry, "&Retry", mrRetry},
        {mbIgnore, "&Ignore", mrIgnore},
        {mbAll, "&All", mrAll},
        {mbNoToAll, "N&o to All", mrNoToAll},
        {mbYesToAll, "Yes to &All", mrYesToAll},
        {mbHelp, "&Help", mrNone},
    };
    return buttons;
}

std::string KindCaption(TMsgDlgType kind) {
    switch (kind) {
    case mtWarning:
        return "Warning";
    case mtError:
        return "Error";
    case mtInformation:
        return "Information";
    case mtConfirmation:
        return "Confirm";
    case mtCustom:
        break;
    }
    // A custom message has no caption of its own and takes the application's name, or "Message"
    // when that is empty.
    const std::string name = QApplication::applicationName().toStdString();
    return name.empty() ? "Message" : name;
}

// Returns false for a custom message and leaves the output untouched, so the caller must test the
// result before using the icon.
bool KindIcon(TMsgDlgType kind, QStyle::StandardPixmap& icon) {
    switch (kind) {
    case mtWarning:
        icon = QStyle::SP_MessageBoxWarning;
        return true;
    case mtError:
        icon = QStyle::SP_MessageBoxCritical;
        return true;
    case mtInformation:
        icon = QStyle::SP_MessageBoxInformation;
        return true;
    case mtConfirmation:
        icon = QStyle::SP_MessageBoxQuestion;
        return true;
    case mtCustom:
        break;
    }
    return false;
}

// The message dialog's form: it remembers its text for the test support.
class TMessageForm : public TForm {
  public:
    TMessageForm(const std::string& text) : TForm(nullptr), text_(text) {}
    std::string ClassName() const override { return "TMessageForm"; }
    const std::string& MessageText() const { return text_; }

  private:
    std::string text_;
};

} // namespace

// Gives an empty text for null and for other forms. A message box may have an empty text too, so
// use IsMessageForm to tell these cases apart.
std::string MessageTextOf(TForm* form) {
    auto* message = dynamic_cast<TMessageForm*>(form);
    return message ? message->MessageText() : std::string();
}

bool IsMessageForm(TForm* form) {
    return dynamic_cast<TMessageForm*>(form) != nullptr;
}

} // namespace glimra::vcl

int MessageDlg(const std::string& text, TMsgDlgType kind, const TMsgDlgButtons& buttons,
               int helpContext) {
    using namespace glimra::vcl;
    // The application object must exist before the font metrics below are created, because Qt's
    // font code depends on it.
    glimra::win::EnsureApplication();
    // The form is freed on return. The controls below are created with it as their owner, so they
    // go with it and need no delete here.
    auto form = std::make_unique<TMessageForm>(text);
    form->BorderStyle(bsDialog);
    form->Position(poScreenCenter);
    form->Caption(KindCaption(kind));
    form->HelpContext(helpContext);

    QStyle::StandardPixmap iconKind{};
    const bool hasIcon = KindIcon(kind, iconKind);
    int textLeft = kMargin;
    if (hasIcon) {
        auto* icon = new TDialogIcon(form.get(), iconKind);
        icon->SetBounds(kMargin, kMargin, kIconSize, kIconSize);
        icon->Parent(form.get());
        textLeft = kMargin + kIconSize + kMargin;
    }

    auto* label = new TLabel(form.get());
    label->Name("Message");
    label->AutoSize(false);
    label->WordWrap(true);
    label->Caption(text);
    const QFontMetrics metrics(ToQFont(*form->Font()));
    // The height of 10000 merely leaves room to wrap downwards; the returned rectangle is the
    // space the text really takes. An empty text is widened to 1 pixel and given one line of
    // height.
    const QRect textRect = metrics.boundingRect(QRect(0, 0, kTextWidthLimit, 10000),
                                                Qt::TextWordWrap | Qt::AlignLeft, ToQString(text));
    const int textWidth = std::max(textRect.width(), 1);
    const int textHeight = std::max(textRect.height(), metrics.height());
    // A text lower than the icon is centred beside it: with a height of 16 it starts at 12 + (32 -
    // 16) / 2 = 20. A taller text starts at the margin.
    const int textTop =
        hasIcon && textHeight < kIconSize ? kMargin + (kIconSize - textHeight) / 2 : kMargin;
    label->SetBounds(textLeft, textTop, textWidth + 1, textHeight);
    label->Parent(form.get());

    // The default button: OK, else Yes, else the first. Escape: Cancel, else No, else OK when it
    // is the only button.
    std::vector<DialogButton> shown;
    for (const DialogButton& entry : DialogButtons())
        if (buttons.count(entry.button)) shown.push_back(entry);
    // An empty set would leave no button to press, so OK is shown. It then becomes both the
    // default and the Escape button through the rules below.
    if (shown.empty()) shown.push_back(DialogButtons()[2]);
    TMsgDlgBtn defaultButton = shown.front().button;
    if (buttons.count(mbOK))
        defaultButton = mbOK;
    else if (buttons.count(mbYes))
        defaultButton = mbYes;
    // A separate flag is needed because the initial value of cancelButton doesn't mean "none".
    // With Abort, Retry and Ignore the flag stays false, and Escape presses no button.
    bool hasCancel = false;
    TMsgDlgBtn cancelButton{};
    if (buttons.count(mbCancel)) {
        cancelButton = mbCancel;
        hasCancel = true;
    } else if (buttons.count(mbNo)) {
        cancelButton = mbNo;
        hasCancel = true;
    } else if (shown.size() == 1 && shown.front().button == mbOK) {
        cancelButton = mbOK;
        hasCancel = true;
    }

    // Three buttons take 3 * 75 + 2 * 6 = 237 pixels, so the client area is at least 237 + 24 =
    // 261 wide even for a short text. The buttons then start at x = 12, 93 and 174.
    const int rowWidth = static_cast<int>(shown.size()) * kButtonWidth +
                         static_cast<int>(shown.size() - 1) * kButtonGap;
    const int contentBottom = std::max(hasIcon ? kMargin + kIconSize : 0, textTop + textHeight);
    const int clientWidth = std::max(textLeft + textWidth + kMargin, rowWidth + 2 * kMargin);
    const int buttonTop = contentBottom + kMargin + 4;
    form->ClientWidth(clientWidth);
    form->ClientHeight(buttonTop + kButtonHeight + kMargin);

    int x = (clientWidth - rowWidth) / 2;
    int order = 0;
    for (const DialogButton& entry : shown) {
        auto* button = new TButton(form.get());
        button->Caption(entry.caption);
        button->ModalResult(entry.result);
        button->SetBounds(x, buttonTop, kButtonWidth, kButtonHeight);
        button->Default(entry.button == defaultButton);
        button->Cancel(hasCancel && entry.button == cancelButton);
        button->Parent(form.get());
        button->TabOrder(order++);
        // The form isn't visible yet, so this just records the control; Show gives it the focus.
        if (entry.button == defaultButton) form->ActiveControl(button);
        x += kButtonWidth + kButtonGap;
    }
    return form->ShowModal();
}
