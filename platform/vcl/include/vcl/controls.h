// Controls: positions, sizes, captions, fonts; windowed controls with handles made on demand.
#pragma once

#include "vcl/classes.h"
#include "win/winapi.h"

#include <map>
#include <set>

using TColor = std::int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
// System colours.
constexpr TColor clBtnFace = static_cast<TColor>(0x8000000F);
constexpr TColor clWindow = static_cast<TColor>(0x80000005);
constexpr TColor clWindowText = static_cast<TColor>(0x80000008);

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = std::set<TFontStyle>;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
using TCursor = int;

class QWidget;
class TControl;
class TForm;
namespace glimra::vcl {
class GraphicWidget; // the widget behind a graphic control (internal)
}

class TFont : public TPersistent {
  public:
    std::string ClassName() const override { return "TFont"; }
    std::string Name() const { return name_; }
    void Name(const std::string& v);
    int Height() const { return height_; } // negative: character height in pixels
    void Height(int v);
    int Size() const; // points at 96 pixels per inch
    void Size(int v);
    TColor Color() const { return color_; }
    void Color(TColor v);
    TFontStyles Style() const { return style_; }
    void Style(const TFontStyles& v);
    // Called after every change (the owning control repaints).
    std::function<void()> OnChange;

  private:
    void Changed() {
        if (OnChange) OnChange();
    }
    std::string name_ = "MS Sans Serif";
    int height_ = -11;
    TColor color_ = clWindowText;
    TFontStyles style_;
};

class TWinControl;

// The form loader's parameters for creating a window.
struct TCreateParams {
    std::string Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
    HWND WndParent = 0;
};

// A message as the message handlers see it.
struct TMessage {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    LRESULT Result;
};

class TControl : public TComponent {
  public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;
    std::string ClassName() const override { return "TControl"; }
    // Registers the class's published table (name, reader, writer, in published order) with
    // the form loader; the classes below do the same for their own.
    static void Publish();

    TWinControl* Parent() const { return parent_; }
    virtual void Parent(TWinControl* value);

    int Left() const { return left_; }
    void Left(int v) { SetBounds(v, top_, width_, height_); }
    int Top() const { return top_; }
    void Top(int v) { SetBounds(left_, v, width_, height_); }
    int Width() const { return width_; }
    void Width(int v) { SetBounds(left_, top_, v, height_); }
    int Height() const { return height_; }
    void Height(int v) { SetBounds(left_, top_, width_, v); }
    virtual void SetBounds(int left, int top, int width, int height);

    // The client area: the outer size less the non-client area the control's style gives.
    virtual int ClientWidth() const;
    void ClientWidth(int v);
    virtual int ClientHeight() const;
    void ClientHeight(int v);

    std::string Caption() const { return caption_; }
    void Caption(const std::string& v);
    TColor Color() const { return color_; }
    void Color(TColor v);
    TFont* Font() { return &font_; }
    TAlign Align() const { return align_; }
    void Align(TAlign v);
    bool Enabled() const { return enabled_; }
    virtual void Enabled(bool v);
    bool Visible() const { return visible_; }
    virtual void Visible(bool v);
    std::string Hint() const { return hint_; }
    void Hint(const std::string& v) { hint_ = v; }
    TCursor Cursor() const { return cursor_; }
    void Cursor(TCursor v) { cursor_ = v; }
    int HelpContext() const { return helpContext_; }
    void HelpContext(int v) { helpContext_ = v; }

    TNotifyEvent OnClick() const { return onClick_; }
    void OnClick(TNotifyEvent e) { onClick_ = std::move(e); }
    TNotifyEvent OnDblClick() const { return onDblClick_; }
    void OnDblClick(TNotifyEvent e) { onDblClick_ = std::move(e); }

    // Raises OnClick, as a click of the user does.
    virtual void Click();

    // False once Color has been set: the control then paints its own background.
    bool ParentColor() const { return parentColor_; }
    // True while the control takes its parent's font (until its own Font is changed).
    bool ParentFont() const { return parentFont_; }
    void ParentFont(bool v);

    void Loaded() override;

  protected:
    friend class TWinControl;
    // Called whenever position, size, caption, colour, font or visibility change.
    virtual void Changed() {}
    // The parent's font changed (or the control got a parent): follows it if ParentFont.
    void ParentFontChanged();

    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    std::string caption_;
    TColor color_ = clBtnFace;
    TFont font_;
    TAlign align_ = alNone;
    bool enabled_ = true;
    bool visible_ = true;
    std::string hint_;
    TCursor cursor_ = 0;
    int helpContext_ = 0;
    TNotifyEvent onClick_;
    TNotifyEvent onDblClick_;
    bool parentColor_ = true;
    bool parentFont_ = true;
    bool followingParentFont_ = false;
};

// A control with a window of its own. The window is created on demand, when Handle() is first
// asked for (creating the parents' windows first), from the creation parameters.
class TWinControl : public TControl {
  public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override; // destroys the window, where it exists
    std::string ClassName() const override { return "TWinControl"; }
    static void Publish();

    HWND Handle();
    bool HandleAllocated() const { return handle_ != 0; }

    void SetBounds(int left, int top, int width, int height) override;
    int ClientWidth() const override;
    int ClientHeight() const override;
    using TControl::ClientHeight;
    using TControl::ClientWidth;

    int TabOrder() const { return tabOrder_; }
    void TabOrder(int v);

    void Visible(bool v) override;
    void Enabled(bool v) override;
    using TControl::Enabled;
    using TControl::Visible;

    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const { return controls_.at(index); }

    // The child controls whose parent this is, in the order they were parented.
    void InsertControl(TControl* c);
    void RemoveControl(TControl* c);

    // Whether the window exists and is visible, with every parent's.
    bool Showing() const;
    // Creates the windows of this control and of every windowed control inside it.
    void CreateAllHandles();
    // Gives the control's window the keyboard focus.
    void SetFocus();
    bool Focused() const;

    // Runs the handler registered for the message's id, else DefaultHandler.
    void Dispatch(TMessage& message);
    // Passes the message to the window's default procedure.
    virtual void DefaultHandler(TMessage& message);

  protected:
    virtual void CreateParams(TCreateParams& params);
    // Creates the window from CreateParams; derived classes that need a special window (a
    // standard control) override it.
    virtual void CreateWnd();
    // Creates the window from CreateParams with `content` (taken over) as its client area:
    // the CreateWnd of a standard control.
    void CreateWndWith(QWidget* content);
    virtual void DestroyWnd();
    // The window procedure of the control's window: keeps the bounds in step with the window
    // (before any handler runs), then Dispatch.
    virtual void WndProc(TMessage& message);

    // Message handlers chosen by id; a derived class's registration replaces the base's.
    void OnMessage(UINT msg, std::function<void(TMessage&)> handler);

    // The base class's size handling: realigns the children aligned to the client area.
    void WMSize(TMessage& message);

    // Places the children with an Align within AlignRect.
    void AlignControls();
    // The part of the client area that aligned children share (a panel keeps its bevels).
    virtual RECT AlignRect();
    // The procedure that windows of this control get: keeps the handle, then WndProc.
    WindowProc MakeWindowProc();
    // Reads position and size back from the window.
    void UpdateBoundsFromWindow();
    void Changed() override;

    HWND handle_ = 0;

  private:
    friend class TControl;
    void CreateHandle();
    void ApplyTabOrder();
    bool aligning_ = false;
    int tabOrder_ = -1;
    std::vector<TControl*> controls_;
    std::map<UINT, std::function<void(TMessage&)>> handlers_;
};

// A windowed control that paints itself (or, as here, lets a child window paint).
class TCustomControl : public TWinControl {
  public:
    explicit TCustomControl(TComponent* AOwner);
    std::string ClassName() const override { return "TCustomControl"; }
    static void Publish();
};

// A control without a window of its own, drawn on its parent (labels).
class TGraphicControl : public TControl {
  public:
    explicit TGraphicControl(TComponent* AOwner);
    ~TGraphicControl() override;
    std::string ClassName() const override { return "TGraphicControl"; }
    static void Publish();
    void Visible(bool v) override;
    using TControl::Visible;

  protected:
    // Makes the widget that draws the control; called once the parent has a window.
    virtual glimra::vcl::GraphicWidget* NewPeer();
    void Changed() override;

  private:
    friend class TWinControl;
    friend class glimra::vcl::GraphicWidget;
    // Creates, places or removes the widget as the parent's window comes and goes.
    void UpdatePeer();
    void DestroyPeer();
    glimra::vcl::GraphicWidget* peer_ = nullptr;
};

template <> struct EnumIdents<TAlign> {
    static const std::vector<std::pair<const char*, TAlign>>& List();
};
template <> struct EnumIdents<TAlignment> {
    static const std::vector<std::pair<const char*, TAlignment>>& List();
};
