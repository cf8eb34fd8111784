/*
 * Implements a top-level form on a native-style window handle and the Qt frame widget behind it.
 * Setters store their value first and touch the window only if it exists; creating the window
 * calls Changed, which applies the stored border to the Qt frame. Show brings the form up, and
 * ShowModal adds a nested loop around it that runs until modalResult_ is set or the window is
 * gone. Close and WndProc end that loop by setting the result, leaving ShowModal to hide the form.
 */
#include "vcl/forms.h"

#include "vcl/modal_qt.h"
#include "vcl/published_groups.h"
#include "vcl/vcl_qt.h"
#include "win/qt_bridge.h"

#include <QGuiApplication>
#include <QScreen>

using namespace glimra::vcl;

// A form starts hidden, and the size set here holds until bounds are given.
TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {
    visible_ = false;
    width_ = 320;
    height_ = 240;
}

const IntIdents& glimra::vcl::ModalResultIdents() {
    static const IntIdents idents = {{"mrNone", mrNone},        {"mrOk", mrOk},
                                     {"mrCancel", mrCancel},    {"mrAbort", mrAbort},
                                     {"mrRetry", mrRetry},      {"mrIgnore", mrIgnore},
                                     {"mrYes", mrYes},          {"mrNo", mrNo},
                                     {"mrAll", mrAll},          {"mrNoToAll", mrNoToAll},
                                     {"mrYesToAll", mrYesToAll}};
    return idents;
}

// Visible is published through TForm's own overload, so setting the property runs Show or Hide
// rather than just storing a flag; setting it to true therefore also fires OnShow.
void TForm::Publish() {
    Published<TForm> p("TForm", "TWinControl");
    Bounds(p)
        .Prop("ClientWidth", &TControl::ClientWidth, &TControl::ClientWidth)
        .Prop("ClientHeight", &TControl::ClientHeight, &TControl::ClientHeight)
        .Prop("BorderStyle", &TForm::BorderStyle, &TForm::BorderStyle)
        .Prop("Position", &TForm::Position, &TForm::Position)
        .Ref("ActiveControl", &TForm::ActiveControl, &TForm::ActiveControl)
        .Prop("Caption", &TControl::Caption, &TControl::Caption)
        .Color("Color", &TControl::Color, &TControl::Color)
        .Object("Font", &TControl::Font)
        .Prop("PixelsPerInch", &TForm::PixelsPerInch, &TForm::PixelsPerInch)
        .Prop("TextHeight", &TForm::TextHeight, &TForm::TextHeight)
        .Prop("Hint", &TControl::Hint, &TControl::Hint)
        .Prop("HelpContext", &TControl::HelpContext, &TControl::HelpContext)
        .Prop("Enabled", &TControl::Enabled, &TControl::Enabled)
        .Prop("Visible", &TForm::Visible, &TForm::Visible)
        .Prop("ModalResult", &TForm::ModalResult, &TForm::ModalResult, ModalResultIdents())
        .Event("OnCreate", &TForm::OnCreate)
        .Event("OnDestroy", &TForm::OnDestroy)
        .Event("OnShow", &TForm::OnShow)
        .Event("OnClick", &TControl::OnClick)
        .Register();
}

// OnDestroy runs first, while the owned components can still be used. Leaving their deletion to
// the TComponent destructor would run it after the TForm part has gone. The application's main
// form pointer is cleared so that it does not outlive the form.
TForm::~TForm() {
    if (onDestroy_) onDestroy_(this);
    // The components go while the form is whole, each with its own window.
    DestroyComponents();
    if (Application && Application->mainForm_ == this) Application->mainForm_ = nullptr;
}

void TForm::BorderStyle(TFormBorderStyle v) {
    borderStyle_ = v;
    Changed();
}

void TForm::ActiveControl(TWinControl* v) {
    activeControl_ = v;
    // Focus moves now only if the form is on screen; otherwise the stored control gets it in Show.
    if (v && HandleAllocated() && IsWindowVisible(handle_)) v->SetFocus();
}

void TForm::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    // No parent makes this a top-level window. The style is likewise built from nothing and
    // replaces the one the base class chose.
    params.WndParent = 0;
    DWORD style = WS_CLIPCHILDREN;
    switch (borderStyle_) {
    case bsNone:
        style |= WS_POPUP;
        break;
    case bsSingle:
        style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
        break;
    case bsSizeable:
        style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
        break;
    case bsDialog:
        style |= WS_CAPTION | WS_SYSMENU;
        break;
    case bsToolWindow:
        style |= WS_CAPTION | WS_SYSMENU;
        break;
    case bsSizeToolWin:
        style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
        break;
    }
    if (!enabled_) style |= WS_DISABLED;
    params.Style = style;
}

void TForm::CreateWnd() {
    TWinControl::CreateWnd();
    // The base may leave no handle, and then there is no frame to prepare.
    if (!handle_) return;
    if (QWidget* w = glimra::win::ClientWidget(handle_)) w->setAutoFillBackground(true);
    Changed();
}

// Brings the Qt frame into line with the border style and the client size. It may be called at any
// time and does nothing to the frame before the window exists.
void TForm::Changed() {
    TWinControl::Changed();
    if (!handle_) return;
    QWidget* frame = glimra::win::FrameWidget(handle_);
    if (!frame) return;
    const bool fixed = borderStyle_ == bsDialog || borderStyle_ == bsSingle ||
                       borderStyle_ == bsNone || borderStyle_ == bsToolWindow;
    Qt::WindowFlags flags = frame->windowFlags();
    const Qt::WindowFlags wanted = [&] {
        switch (borderStyle_) {
        case bsNone:
            return Qt::Window | Qt::FramelessWindowHint;
        case bsDialog:
            return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        case bsToolWindow:
        case bsSizeToolWin:
            return Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint;
        default:
            return Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
        }
    }();
    // In Qt, setWindowFlags hides a visible widget, so a shown form keeps its old flags until a
    // later call here finds the frame hidden. Comparing first avoids needless changes.
    if (flags != wanted && !frame->isVisible()) frame->setWindowFlags(wanted);
    // Equal minimum and maximum sizes stop the user from resizing a fixed form; the other styles
    // have both limits lifted, in case the form was fixed before.
    if (fixed)
        frame->setFixedSize(ClientWidth(), ClientHeight());
    else
        frame->setMinimumSize(0, 0), frame->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void TForm::SetBounds(int left, int top, int width, int height) {
    // A fixed-size frame must let go of its old size for the new one.
    if (handle_)
        if (QWidget* frame = glimra::win::FrameWidget(handle_)) {
            frame->setMinimumSize(0, 0);
            frame->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
    TWinControl::SetBounds(left, top, width, height);
    // Locks a fixed-size form again, now at its new size.
    if (handle_) Changed();
}

// Uses the area left free by panels and adds its origin, which need not be zero. In an area of
// 1920 by 1040 at 0,0, a 320 by 240 form lands at 800,400.
void TForm::CenterOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    SetBounds(area.x() + (area.width() - width_) / 2, area.y() + (area.height() - height_) / 2,
              width_, height_);
}

// The order matters: the handles must exist before the window can be shown, centring comes before
// ShowWindow so the form does not jump, and OnShow runs last, when the form is up and focus has
// been set. OnShow fires on each call, even if the form was already visible.
void TForm::Show() {
    CreateAllHandles();
    if (position_ == poScreenCenter) CenterOnScreen();
    visible_ = true;
    ShowWindow(handle_, SW_SHOW);
    if (QWidget* frame = glimra::win::FrameWidget(handle_)) {
        if (QGuiApplication::platformName() != "offscreen") frame->raise();
        frame->activateWindow();
    }
    if (activeControl_) activeControl_->SetFocus();
    if (onShow_) onShow_(this);
}

void TForm::Hide() {
    visible_ = false;
    if (handle_) ShowWindow(handle_, SW_HIDE);
}

void TForm::Visible(bool v) {
    if (v)
        Show();
    else
        Hide();
}

// A modal form only records Cancel here; ShowModal sees it, hides the form and returns. Otherwise
// the form is hidden but not freed, and closing the main form ends the application.
void TForm::Close() {
    if (modal_) {
        modalResult_ = mrCancel;
        return;
    }
    Hide();
    if (Application && Application->MainForm() == this) Application->Terminate();
}

TModalResult TForm::ShowModal() {
    if (modal_) throw std::logic_error("the form " + Name() + " is already shown modally");
    modal_ = true;
    // Cleared before Show, since a result left from the last run would end the loop at once. A
    // result set by an OnShow handler comes later and is kept.
    modalResult_ = mrNone;
    CreateAllHandles();
    // The window layer says whether the form is still there: a form freed inside its own loop
    // takes its window with it, and handles are never handed out twice.
    const HWND window = handle_;
    // Set while the form is still hidden, because Qt does not apply a changed modality to a window
    // already on screen. For the same reason it is put back only after Hide.
    if (QWidget* frame = glimra::win::FrameWidget(handle_))
        frame->setWindowModality(Qt::ApplicationModal);
    Show();
    bool ended;
    {
        glimra::vcl::ModalAnnouncement announcement(
            {this, glimra::vcl::MessageTextOf(this), glimra::vcl::IsMessageForm(this)});
        // IsWindow is tested first, so modalResult_ is not read once the form has been freed. The
        // handle is a local copy for that reason too.
        ended = RunModalLoop([&] { return !IsWindow(window) || modalResult_ != mrNone; });
    }
    if (!IsWindow(window)) return mrCancel; // the form may be gone with it: nothing is touched
    // The quit request (the application ending) closes the form as its close box would.
    if (!ended) modalResult_ = mrCancel;
    modal_ = false;
    Hide();
    if (QWidget* frame = glimra::win::FrameWidget(handle_)) frame->setWindowModality(Qt::NonModal);
    return modalResult_;
}

// WM_DESTROY is noted and still passed on to the base class. WM_CLOSE stops here: the usual
// default handling would destroy the window, whereas Close keeps it so the form can be shown
// again.
void TForm::WndProc(TMessage& message) {
    // A form whose window goes while it is modal is no longer: its loop ends with Cancel.
    if (message.Msg == WM_DESTROY && modal_) {
        modal_ = false;
        modalResult_ = mrCancel;
    }
    if (message.Msg == WM_CLOSE) {
        Close();
        message.Result = 0;
        return;
    }
    TWinControl::WndProc(message);
}

// A new border style needs a name here, a case in CreateParams and, unless the sizeable defaults
// suit it, handling in Changed.
const std::vector<std::pair<const char*, TFormBorderStyle>>& EnumIdents<TFormBorderStyle>::List() {
    static const std::vector<std::pair<const char*, TFormBorderStyle>> list = {
        {"bsNone", bsNone},     {"bsSingle", bsSingle},         {"bsSizeable", bsSizeable},
        {"bsDialog", bsDialog}, {"bsToolWindow", bsToolWindow}, {"bsSizeToolWin", bsSizeToolWin}};
    return list;
}

// Show acts only on poScreenCenter; with the other two it leaves the bounds as they are.
const std::vector<std::pair<const char*, TPosition>>& EnumIdents<TPosition>::List() {
    static const std::vector<std::pair<const char*, TPosition>> list = {
        {"poDesigned", poDesigned}, {"poDefault", poDefault}, {"poScreenCenter", poScreenCenter}};
    return list;
}
