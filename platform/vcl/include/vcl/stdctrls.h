// The standard controls: panels, labels, buttons, edits, check boxes, spin edits, bitmap buttons.
#pragma once

#include "vcl/controls.h"
#include "vcl/forms.h"

namespace glimra::vcl {
class EditWidget;
class SpinEditWidget;
class CheckBoxWidget;
} // namespace glimra::vcl

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TBitBtnKind {
    bkCustom,
    bkOK,
    bkCancel,
    bkHelp,
    bkYes,
    bkNo,
    bkClose,
    bkAbort,
    bkRetry,
    bkIgnore,
    bkAll
};

class TPanel : public TCustomControl {
  public:
    explicit TPanel(TComponent* AOwner);
    std::string ClassName() const override { return "TPanel"; }
    static void Publish();
    TBevelCut BevelInner() const { return bevelInner_; }
    void BevelInner(TBevelCut v);
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void BevelOuter(TBevelCut v);
    int BevelWidth() const { return bevelWidth_; }
    void BevelWidth(int v);
    TAlignment Alignment() const { return alignment_; }
    void Alignment(TAlignment v);

  protected:
    void CreateWnd() override;
    // Children aligned to the panel stay inside its bevels.
    RECT AlignRect() override;

  private:
    TBevelCut bevelInner_ = bvNone;
    TBevelCut bevelOuter_ = bvRaised;
    int bevelWidth_ = 1;
    TAlignment alignment_ = taCenter;
};

class TLabel : public TGraphicControl {
  public:
    explicit TLabel(TComponent* AOwner);
    std::string ClassName() const override { return "TLabel"; }
    static void Publish();
    bool AutoSize() const { return autoSize_; }
    void AutoSize(bool v);
    TAlignment Alignment() const { return alignment_; }
    void Alignment(TAlignment v);
    bool WordWrap() const { return wordWrap_; }
    void WordWrap(bool v);
    // A label paints its background only when its Color has been set and it is not Transparent.
    bool Transparent() const { return transparent_; }
    void Transparent(bool v);

  protected:
    glimra::vcl::GraphicWidget* NewPeer() override;
    void Changed() override;

  private:
    // With AutoSize: fits the bounds to the caption (the height only, with WordWrap).
    void AdjustBounds();
    bool adjusting_ = false;
    bool autoSize_ = true;
    TAlignment alignment_ = taLeftJustify;
    bool wordWrap_ = false;
    bool transparent_ = false;
};

class TButton : public TWinControl {
  public:
    explicit TButton(TComponent* AOwner);
    std::string ClassName() const override { return "TButton"; }
    static void Publish();
    TModalResult ModalResult() const { return modalResult_; }
    void ModalResult(TModalResult v) { modalResult_ = v; }
    bool Default() const { return default_; }
    void Default(bool v);
    bool Cancel() const { return cancel_; }
    void Cancel(bool v) { cancel_ = v; }
    // A click: OnClick, then the owning form's ModalResult takes the button's.
    void Click() override;

  protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Changed() override;
    TModalResult modalResult_ = mrNone;
    bool default_ = false;
    bool cancel_ = false;
};

class TBitBtn : public TButton {
  public:
    explicit TBitBtn(TComponent* AOwner);
    std::string ClassName() const override { return "TBitBtn"; }
    static void Publish();
    // bkOK: caption "OK", the OK glyph, modal result mrOk, the default button.
    TBitBtnKind Kind() const { return kind_; }
    void Kind(TBitBtnKind v);
    int Margin() const { return margin_; }
    void Margin(int v);
    int Spacing() const { return spacing_; }
    void Spacing(int v);

  private:
    TBitBtnKind kind_ = bkCustom;
    int margin_ = -1;
    int spacing_ = 4;
};

class TEdit : public TWinControl {
  public:
    explicit TEdit(TComponent* AOwner);
    std::string ClassName() const override { return "TEdit"; }
    static void Publish();
    std::string Text() const;
    void Text(const std::string& v);
    int MaxLength() const { return maxLength_; }
    void MaxLength(int v);
    // Text typed is kept within the OEM character set (the file-name setting).
    bool OEMConvert() const { return oemConvert_; }
    void OEMConvert(bool v) { oemConvert_ = v; }
    TNotifyEvent OnChange() const { return onChange_; }
    void OnChange(TNotifyEvent e) { onChange_ = std::move(e); }

  protected:
    // Raised for every change of the text, typed or set (not for the stored text).
    virtual void Change();
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Changed() override;
    // Shows text_ in the widget.
    void ShowText();
    std::string text_;
    int maxLength_ = 0;
    bool oemConvert_ = false;
    TNotifyEvent onChange_;

  private:
    friend class glimra::vcl::EditWidget;
    // The user changed the text in the widget.
    void Typed(const std::string& v);
};

class TCheckBox : public TWinControl {
  public:
    explicit TCheckBox(TComponent* AOwner);
    std::string ClassName() const override { return "TCheckBox"; }
    static void Publish();
    bool Checked() const { return checked_; }
    // Setting Checked in code raises OnClick when the state changes, as the user's click does;
    // the form loader sets it without raising anything.
    void Checked(bool v);
    void Click() override; // toggles, then OnClick

  protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Changed() override;

  private:
    friend class glimra::vcl::CheckBoxWidget;
    // The user ticked or cleared the box in the widget.
    void Clicked(bool checked);
    bool checked_ = false;
};

// An edit with up/down buttons holding an integer.
//   Value: the integer the text spells, or MinValue when the text is no integer (empty, a lone
//   sign, a separator). Typed values pass through unclamped; stepping with the buttons or the
//   arrow keys, and losing the focus, keep the value within MinValue..MaxValue (MaxValue 0 and
//   MinValue 0: no bounds). OnChange is raised for every change of the text: each key typed,
//   each step, the correction on leaving. The form loader sets Value without raising OnChange.
//   Setting Value in code sets the text, unclamped, as typing it would.
class TSpinEdit : public TEdit {
  public:
    explicit TSpinEdit(TComponent* AOwner);
    std::string ClassName() const override { return "TSpinEdit"; }
    static void Publish();
    int Value() const;
    void Value(int v);
    int MinValue() const { return minValue_; }
    void MinValue(int v) { minValue_ = v; }
    int MaxValue() const { return maxValue_; }
    void MaxValue(int v) { maxValue_ = v; }
    int Increment() const { return increment_; }
    void Increment(int v) { increment_ = v; }
    void StepUp();
    void StepDown();

  private:
    friend class glimra::vcl::SpinEditWidget;
    bool Bounded() const;
    int Clamp(int v) const;
    // Leaving the control: a value beyond the bounds is corrected to the nearest bound.
    void Exit();
    int minValue_ = 0;
    int maxValue_ = 0;
    int increment_ = 1;
};

template <> struct EnumIdents<TBevelCut> {
    static const std::vector<std::pair<const char*, TBevelCut>>& List();
};
template <> struct EnumIdents<TBitBtnKind> {
    static const std::vector<std::pair<const char*, TBitBtnKind>>& List();
};

// Registers the standard controls and TForm with the form loader (done by the loader itself
// before its first load; callable again at no cost).
void RegisterStandardClasses();
