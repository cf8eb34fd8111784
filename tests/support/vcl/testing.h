// Test support: answering modal windows and giving input through the real widgets, as a user
// would (key and mouse events reach the Qt widgets behind the controls).
#pragma once

#include "vcl/forms.h"
#include "vcl/stdctrls.h"

#include <functional>
#include <string>
#include <vector>

namespace glimra::testing {

// A modal window being shown: a message dialog or a form shown with ShowModal. Valid until the
// window closes.
class ModalWindow {
  public:
    virtual ~ModalWindow() = default;
    virtual std::string Caption() const = 0;
    virtual std::string Text() const = 0; // a message dialog's message; "" for forms
    virtual std::vector<std::string>
    Buttons() const = 0;             // button captions in order ("OK", "&Yes", "&No")
    virtual TForm* Form() const = 0; // the form shown with ShowModal; nullptr for a message dialog
    virtual void
    Click(const std::string& buttonCaption) = 0; // presses the button as the user would
    virtual void PressKey(UINT virtualKey) = 0;  // VK_RETURN or VK_ESCAPE to the focused control
    virtual void CloseBox() = 0;                 // closes it as the title bar's close box does
    virtual bool Screenshot(const std::string& pngPath) const = 0; // its client area as a PNG file
    virtual bool Centred() const = 0; // whether it stands centred on the screen
};

// Called once for each modal window (message dialog or ShowModal form), once it is shown, inside
// its modal loop. The handler may answer it at once or later. nullptr removes it.
void OnModalShown(std::function<void(ModalWindow&)> handler);

// Virtual keys besides those of winapi.h.
namespace keys {
constexpr UINT Back = 0x08;
constexpr UINT Tab = 0x09;
constexpr UINT End = 0x23;
constexpr UINT Home = 0x24;
constexpr UINT Left = 0x25;
constexpr UINT Up = 0x26;
constexpr UINT Right = 0x27;
constexpr UINT Down = 0x28;
constexpr UINT Delete = 0x2E;
} // namespace keys

// Gives the control the keyboard focus (its form must be shown).
void Focus(TWinControl& control);
// The control that has the keyboard focus; nullptr when none of ours has it.
TWinControl* FocusedControl();
// A key press and release to the focused widget (VK_RETURN, VK_ESCAPE, VK_SPACE, keys::...,
// letters and digits as their upper-case ASCII code).
void PressKey(UINT virtualKey);
// Focuses the control, then types each character of `text` as a key press.
void Type(TWinControl& control, const std::string& text);
// Focuses the control, selects its whole text and deletes it with one key press.
void ClearText(TEdit& edit);
// A left-button click in the middle of the control, through its widget.
void ClickOn(TControl& control);
// A click on the up (or down) button of a spin edit.
void ClickSpinButton(TSpinEdit& spinEdit, bool up);
// Renders the control (a form: its client area) into a PNG file; false when it cannot.
bool SaveScreenshot(TWinControl& control, const std::string& pngPath);

} // namespace glimra::testing
