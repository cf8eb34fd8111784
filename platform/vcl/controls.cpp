/*
 * Keeps a control's stored fields, its window and its Qt widget in step. Setters store a value and
 * call Changed, which pushes it to the window if there is one; until then the fields wait for
 * CreateParams. Windows are made on demand, parents first. Messages return through the window
 * procedure to WndProc, which refreshes the bounds, and to Dispatch, which picks a registered
 * handler or the default. A graphic control has no window, only a peer widget that lives inside
 * its parent's.
 */
#include "vcl/controls.h"

#include "vcl/forms.h"
#include "vcl/published_groups.h"
#include "vcl/vcl_qt.h"
#include "win/qt_bridge.h"

#include <QApplication>
#include <algorithm>
#include <cmath>

using namespace glimra::vcl;

// ---- TFont ------------------------------------------------------------------------------

void TFont::Name(const std::string& v) {
    // An equal value stops here, so a font copied down from a parent notifies only for what really
    // differs.
    if (v == name_) return;
    name_ = v;
    Changed();
}

void TFont::Height(int v) {
    if (v == height_) return;
    height_ = v;
    Changed();
}

int TFont::Size() const {
    // Turns a negative pixel height at 96 dots per inch into points: -11 gives 8.25, rounded to 8.
    return static_cast<int>(std::lround(-height_ * 72.0 / 96.0));
}

void TFont::Size(int v) {
    // The reverse of the getter: 8 points are 10.67 pixels, stored as -11.
    Height(-static_cast<int>(std::lround(v * 96.0 / 72.0)));
}

void TFont::Color(TColor v) {
    if (v == color_) return;
    color_ = v;
    Changed();
}

void TFont::Style(const TFontStyles& v) {
    if (v == style_) return;
    style_ = v;
    Changed();
}

// ---- TControl ---------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
    // A font change made on the control itself ends ParentFont; one copied from the parent, marked
    // by followingParentFont_, does not. Either way the children are told, so a change travels
    // down the tree to every control that still follows its parent.
    font_.OnChange = [this] {
        if (!followingParentFont_) parentFont_ = false;
        Changed();
        // The class is tested when the font changes, not here in the constructor, where the object
        // is not yet a TWinControl.
        if (auto* self = dynamic_cast<TWinControl*>(this))
            for (int i = 0; i < self->ControlCount(); ++i)
                self->Controls(i)->ParentFontChanged();
    };
}

void TControl::Publish() {
    Published<TControl> p("TControl", "TComponent");
    Bounds(p);
    Looks(p);
    Common(p);
    Events(p);
    RegisterAbstract(p);
}

TControl::~TControl() {
    if (parent_) parent_->RemoveControl(this);
}

// The field parent_ is not written here: RemoveControl clears it and InsertControl sets it, which
// keeps it in agreement with the parent's list. Null just takes the control out.
void TControl::Parent(TWinControl* value) {
    if (value == parent_) return;
    if (value == this) throw std::invalid_argument("a control cannot be its own parent");
    if (parent_) parent_->RemoveControl(this);
    if (value) value->InsertControl(this);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    Changed();
    if (parent_ && align_ != alNone) parent_->AlignControls();
}

int TControl::ClientWidth() const {
    return width_;
}
int TControl::ClientHeight() const {
    return height_;
}

void TControl::ClientWidth(int v) {
    // The difference between width_ and ClientWidth() is the frame, which is kept: 168 outside and
    // 160 inside, asked for 200, gives 208.
    SetBounds(left_, top_, width_ + v - ClientWidth(), height_);
}

void TControl::ClientHeight(int v) {
    SetBounds(left_, top_, width_, height_ + v - ClientHeight());
}

void TControl::Caption(const std::string& v) {
    if (v == caption_) return;
    caption_ = v;
    Changed();
}

void TControl::Color(TColor v) {
    // A colour set explicitly stops the control from following its parent's.
    parentColor_ = false;
    color_ = v;
    Changed();
}

void TControl::Align(TAlign v) {
    if (v == align_) return;
    align_ = v;
    // Runs for alNone too, because the siblings may take over the space this control gives up.
    if (parent_) parent_->AlignControls();
}

void TControl::Enabled(bool v) {
    if (v == enabled_) return;
    enabled_ = v;
    Changed();
}

void TControl::Visible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    Changed();
    if (parent_ && align_ != alNone) parent_->AlignControls();
}

void TControl::Click() {
    if (onClick_) onClick_(this);
}

void TControl::ParentFont(bool v) {
    parentFont_ = v;
    if (v) ParentFontChanged();
}

void TControl::ParentFontChanged() {
    if (!parentFont_ || !parent_) return;
    const TFont& from = *parent_->Font();
    // Tells the font's OnChange that the four assignments below are inherited; without it the
    // first one that differs would switch ParentFont off.
    followingParentFont_ = true;
    font_.Name(from.Name());
    font_.Height(from.Height());
    font_.Color(from.Color());
    font_.Style(from.Style());
    followingParentFont_ = false;
}

void TControl::Loaded() {
    Changed();
}

// ---- TWinControl ------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {
    OnMessage(WM_SIZE, [this](TMessage& m) { WMSize(m); });
}

void TWinControl::Publish() {
    Published<TWinControl> p("TWinControl", "TControl");
    Bounds(p);
    Looks(p).Prop("TabOrder", &TWinControl::TabOrder, &TWinControl::TabOrder);
    Common(p);
    Events(p);
    RegisterAbstract(p);
}

TWinControl::~TWinControl() {
    // The handlers of derived classes must not run on their destroyed parts.
    handlers_.clear();
    // Done here rather than left to the base class, because the window procedure still uses this
    // object while the window goes.
    if (handle_) DestroyWnd();
    // Children belong to their owner, not to their parent, so they are only unlinked. Calling
    // RemoveControl instead would change the list while it is being walked.
    for (TControl* c : controls_) {
        c->parent_ = nullptr;
        if (auto* g = dynamic_cast<TGraphicControl*>(c)) g->DestroyPeer();
    }
    controls_.clear();
}

HWND TWinControl::Handle() {
    if (!handle_) CreateHandle();
    return handle_;
}

void TWinControl::CreateHandle() {
    // A child window needs its parent's handle. The test of handle_ follows this call because code
    // run meanwhile may already have made this window.
    if (parent_) parent_->Handle();
    if (handle_) return;
    glimra::win::EnsureApplication();
    EnsureClassicLook();
    CreateWnd();
    if (!handle_) return;
    RegisterControlWindow(handle_, this);
    if (QWidget* client = glimra::win::ClientWidget(handle_)) {
        ApplyLook(client, *this);
        RouteDialogKeys(client);
    }
    // The window may have settled on other bounds than those asked for, so its own are taken over
    // before the peers and Changed use the new widget.
    UpdateBoundsFromWindow();
    for (TControl* c : controls_)
        if (auto* g = dynamic_cast<TGraphicControl*>(c)) g->UpdatePeer();
    Changed();
}

void TWinControl::CreateAllHandles() {
    Handle();
    for (TControl* c : controls_)
        if (auto* w = dynamic_cast<TWinControl*>(c)) w->CreateAllHandles();
    // Has to follow the loop, since children without a handle are left out of the tab order.
    ApplyTabOrder();
}

// Derived classes call this first and then add their own styles. It also runs without a window
// being made, when the client size is worked out from the style, so it must do nothing but fill in
// params.
void TWinControl::CreateParams(TCreateParams& params) {
    params.Caption = caption_;
    params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (visible_) params.Style |= WS_VISIBLE;
    if (!enabled_) params.Style |= WS_DISABLED;
    params.ExStyle = 0;
    params.X = left_;
    params.Y = top_;
    params.Width = width_;
    params.Height = height_;
    // Asks whether the parent has a handle instead of calling Handle(), so that measuring a
    // control does not create windows.
    params.WndParent = parent_ && parent_->HandleAllocated() ? parent_->handle_ : 0;
}

WindowProc TWinControl::MakeWindowProc() {
    return [this](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        // WM_CREATE and the first WM_SIZE arrive before CreateWindowExA has returned.
        if (!handle_) handle_ = hwnd;
        if (hwnd != handle_) return DefWindowProcA(hwnd, msg, wParam, lParam);
        // The widget is detached before WndProc sees the message, so it no longer relies on the
        // control while both are torn down.
        if (msg == WM_DESTROY)
            if (QWidget* client = glimra::win::ClientWidget(hwnd)) DetachWidget(client);
        TMessage m{msg, wParam, lParam, 0};
        WndProc(m);
        // WM_NCDESTROY is the last message a window gets, so handle_ stays usable for all the
        // handlers before it and is cleared only after WndProc returns.
        if (msg == WM_NCDESTROY && handle_ == hwnd) {
            UnregisterControlWindow(hwnd);
            handle_ = 0;
        }
        return m.Result;
    };
}

void TWinControl::CreateWnd() {
    TCreateParams p;
    CreateParams(p);
    HWND h = CreateWindowExA(p.ExStyle, p.Caption.c_str(), p.Style, p.X, p.Y, p.Width, p.Height,
                             p.WndParent, MakeWindowProc());
    handle_ = h;
}

void TWinControl::CreateWndWith(QWidget* content) {
    TCreateParams p;
    CreateParams(p);
    handle_ =
        glimra::win::CreateWindowForWidget(p.ExStyle, p.Caption.c_str(), p.Style, p.X, p.Y, p.Width,
                                           p.Height, p.WndParent, MakeWindowProc(), content);
}

void TWinControl::DestroyWnd() {
    HWND h = handle_;
    if (!h) return;
    DestroyWindow(h);
    // The window procedure normally clears handle_ on WM_NCDESTROY. This covers the case where it
    // has not, and the comparison spares a window made in the meantime.
    if (handle_ == h) {
        UnregisterControlWindow(h);
        handle_ = 0;
    }
}

void TWinControl::WndProc(TMessage& message) {
    // Refreshed before the dispatch, so that a size handler, and the alignment it starts, work
    // with the new bounds.
    if (message.Msg == WM_SIZE || message.Msg == WM_MOVE) UpdateBoundsFromWindow();
    Dispatch(message);
}

void TWinControl::Dispatch(TMessage& message) {
    auto it = handlers_.find(message.Msg);
    if (it != handlers_.end()) {
        auto handler = it->second; // a handler may replace itself while it runs
        handler(message);
    } else {
        DefaultHandler(message);
    }
}

void TWinControl::DefaultHandler(TMessage& message) {
    message.Result = DefWindowProcA(handle_, message.Msg, message.WParam, message.LParam);
}

void TWinControl::OnMessage(UINT msg, std::function<void(TMessage&)> handler) {
    // An empty function removes the entry, which sends the message to DefaultHandler again.
    if (handler)
        handlers_[msg] = std::move(handler);
    else
        handlers_.erase(msg);
}

void TWinControl::WMSize(TMessage&) {
    AlignControls();
}

void TWinControl::UpdateBoundsFromWindow() {
    RECT r{};
    if (!handle_ || !GetWindowRect(handle_, &r)) return;
    left_ = r.left;
    top_ = r.top;
    width_ = r.right - r.left;
    height_ = r.bottom - r.top;
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
    if (!handle_) {
        // Compared before the base class overwrites the fields. A mere move leaves the children
        // where they are, since their positions are relative to this control.
        const bool resized = width != width_ || height != height_;
        TControl::SetBounds(left, top, width, height);
        if (resized) AlignControls();
        return;
    }
    // WM_SIZE (and a handler resizing again inside it) runs before this returns; the window
    // has the last word on the bounds.
    SetWindowPos(handle_, 0, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    UpdateBoundsFromWindow();
    Changed();
    if (parent_ && align_ != alNone) parent_->AlignControls();
}

int TWinControl::ClientWidth() const {
    RECT r{};
    if (handle_ && GetClientRect(handle_, &r)) return r.right - r.left;
    // With no window to ask, the frame is worked out from the style the window would get: a width
    // of 168 with 4 on each side leaves 160. CreateParams is not const, hence the cast.
    TCreateParams p;
    const_cast<TWinControl*>(this)->CreateParams(p);
    NonClientMetrics nc = NonClientFor(p.Style);
    return width_ - nc.left - nc.right;
}

int TWinControl::ClientHeight() const {
    RECT r{};
    if (handle_ && GetClientRect(handle_, &r)) return r.bottom - r.top;
    TCreateParams p;
    const_cast<TWinControl*>(this)->CreateParams(p);
    NonClientMetrics nc = NonClientFor(p.Style);
    return height_ - nc.top - nc.bottom;
}

void TWinControl::TabOrder(int v) {
    tabOrder_ = v;
    if (parent_) parent_->ApplyTabOrder();
}

void TWinControl::ApplyTabOrder() {
    // The keyboard moves among the windowed children by their TabOrder.
    std::vector<TWinControl*> children;
    for (TControl* c : controls_)
        if (auto* w = dynamic_cast<TWinControl*>(c); w && w->handle_) children.push_back(w);
    // A negative TabOrder sorts last, and equal values keep the order of insertion: 2, -1, 0
    // becomes 0, 2, -1.
    std::stable_sort(children.begin(), children.end(), [](TWinControl* a, TWinControl* b) {
        const int ka = a->tabOrder_ < 0 ? INT32_MAX : a->tabOrder_;
        const int kb = b->tabOrder_ < 0 ? INT32_MAX : b->tabOrder_;
        return ka < kb;
    });
    QWidget* previous = nullptr;
    for (TWinControl* w : children) {
        QWidget* widget = glimra::win::FrameWidget(w->handle_);
        if (!widget) continue;
        // Qt takes the order as pairs, so each widget is linked to the one before it; a child
        // without a frame widget is skipped and the chain goes on past it.
        if (previous) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

void TWinControl::Visible(bool v) {
    TControl::Visible(v);
    // Runs even when the stored value did not change, so the window is brought into line with it
    // in any case.
    if (handle_) ShowWindow(handle_, v ? SW_SHOW : SW_HIDE);
}

void TWinControl::Enabled(bool v) {
    TControl::Enabled(v);
    if (handle_) EnableWindow(handle_, v ? TRUE : FALSE);
}

bool TWinControl::Showing() const {
    // Every ancestor must have a visible window as well; one hidden parent makes the answer false.
    for (const TWinControl* c = this; c; c = c->parent_)
        if (!c->handle_ || !IsWindowVisible(c->handle_)) return false;
    return true;
}

void TWinControl::SetFocus() {
    if (TForm* form = ParentForm(this); form && form != this) form->Handle();
    ::SetFocus(Handle());
    if (QWidget* w = glimra::win::ClientWidget(handle_)) {
        w->window()->activateWindow();
        w->setFocus(Qt::OtherFocusReason);
    }
}

bool TWinControl::Focused() const {
    if (!handle_) return false;
    QWidget* focus = QApplication::focusWidget();
    // The focus may sit in a widget inside the control's own, so the owner is looked up through
    // the widget's parents.
    return focus && ControlOfWidget(focus) == this;
}

void TWinControl::InsertControl(TControl* c) {
    if (!c || c->parent_ == this) return;
    controls_.push_back(c);
    c->parent_ = this;
    // Needs parent_ to be set already, because the font is read from there.
    c->ParentFontChanged();
    if (auto* g = dynamic_cast<TGraphicControl*>(c)) g->UpdatePeer();
    // Under a parent that is not showing, the windows wait until CreateAllHandles or a call to
    // Handle makes them.
    if (auto* w = dynamic_cast<TWinControl*>(c); w && Showing()) w->CreateAllHandles();
    if (c->align_ != alNone) AlignControls();
}

void TWinControl::RemoveControl(TControl* c) {
    auto it = std::find(controls_.begin(), controls_.end(), c);
    // A control that is not in the list is left alone, with its parent_ unchanged.
    if (it == controls_.end()) return;
    controls_.erase(it);
    c->parent_ = nullptr;
    if (auto* g = dynamic_cast<TGraphicControl*>(c)) g->DestroyPeer();
    // A child window cannot outlive its parent's; it is made again on demand.
    if (auto* w = dynamic_cast<TWinControl*>(c); w && w->handle_) w->DestroyWnd();
    AlignControls();
}

RECT TWinControl::AlignRect() {
    return RECT{0, 0, ClientWidth(), ClientHeight()};
}

void TWinControl::AlignControls() {
    // Placing a child calls SetBounds, which asks the parent to align again; the flag ends that
    // recursion.
    if (aligning_) return;
    aligning_ = true;
    RECT r = AlignRect();
    auto place = [&](TAlign which) {
        for (TControl* c : controls_) {
            // Hidden controls take no space, which is why Visible aligns again.
            if (c->align_ != which || !c->visible_) continue;
            const int w = c->width_, h = c->height_;
            switch (which) {
            case alTop:
                c->SetBounds(r.left, r.top, r.right - r.left, h);
                // Uses the height the control ended up with, as its window may not have accepted
                // the one asked for.
                r.top += c->height_;
                break;
            case alBottom:
                c->SetBounds(r.left, r.bottom - h, r.right - r.left, h);
                r.bottom -= c->height_;
                break;
            case alLeft:
                c->SetBounds(r.left, r.top, w, r.bottom - r.top);
                r.left += c->width_;
                break;
            case alRight:
                c->SetBounds(r.right - w, r.top, w, r.bottom - r.top);
                r.right -= c->width_;
                break;
            case alClient:
                c->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
                break;
            case alNone:
                break;
            }
        }
    };
    // Top and bottom go first and span the full width; left and right share the height that
    // remains, and client controls get the rest. In 420 by 220, a top control of 25 and a left one
    // of 100 leave a client area of 320 by 195 at 100, 25. Several client controls all get that
    // same rectangle.
    for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient})
        place(a);
    aligning_ = false;
}

void TWinControl::Changed() {
    if (!handle_) return;
    if (QWidget* client = glimra::win::ClientWidget(handle_)) {
        ApplyLook(client, *this);
        client->update();
    }
    // Compared first, so that a change of colour or font does not set the window text again.
    if (GetWindowTextString(handle_) != caption_) SetWindowTextA(handle_, caption_.c_str());
}

// ---- TCustomControl, TGraphicControl ----------------------------------------------------

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {}

void TCustomControl::Publish() {
    RegisterAbstract(Published<TCustomControl>("TCustomControl", "TWinControl"));
}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {}

void TGraphicControl::Publish() {
    RegisterAbstract(Published<TGraphicControl>("TGraphicControl", "TControl"));
}

TGraphicControl::~TGraphicControl() {
    DestroyPeer();
}

glimra::vcl::GraphicWidget* TGraphicControl::NewPeer() {
    // A class without a peer of its own gets none; UpdatePeer then stops early.
    return nullptr;
}

void TGraphicControl::UpdatePeer() {
    QWidget* parentWidget = parent_ && parent_->HandleAllocated()
                                ? glimra::win::ClientWidget(parent_->Handle())
                                : nullptr;
    // The peer belongs to one parent widget, so after a change of parent, or once that has no
    // window, it is dropped and made anew when possible.
    if (peer_ && peer_->parentWidget() != parentWidget) DestroyPeer();
    if (!parentWidget) return;
    if (!peer_) {
        peer_ = NewPeer();
        if (!peer_) return;
        // Qt hides a widget when its parent is set, so setVisible has to come after this.
        peer_->setParent(parentWidget);
    }
    peer_->setGeometry(left_, top_, width_, height_);
    peer_->setVisible(visible_);
    peer_->update();
}

void TGraphicControl::DestroyPeer() {
    if (!peer_) return;
    // Both links are cut before the delete, so the widget's destructor does not reach back into
    // the control.
    glimra::vcl::GraphicWidget* p = peer_;
    peer_ = nullptr;
    p->owner_ = nullptr;
    delete p;
}

void TGraphicControl::Changed() {
    // Only updates a peer that exists; making one is left to UpdatePeer.
    if (peer_) {
        peer_->setGeometry(left_, top_, width_, height_);
        peer_->setVisible(visible_);
        peer_->update();
    }
}

void TGraphicControl::Visible(bool v) {
    TControl::Visible(v);
}

namespace glimra::vcl {

GraphicWidget::GraphicWidget(TGraphicControl* owner, QWidget* parent)
    : QWidget(parent), owner_(owner) {}

GraphicWidget::~GraphicWidget() {
    // Qt deletes child widgets along with their parent, so the peer can go before its control,
    // which must then forget it.
    if (owner_ && owner_->peer_ == this) owner_->peer_ = nullptr;
}

} // namespace glimra::vcl

// ---- Identifiers ------------------------------------------------------------------------

const std::vector<std::pair<const char*, TAlign>>& EnumIdents<TAlign>::List() {
    static const std::vector<std::pair<const char*, TAlign>> list = {
        {"alNone", alNone}, {"alTop", alTop},     {"alBottom", alBottom},
        {"alLeft", alLeft}, {"alRight", alRight}, {"alClient", alClient}};
    return list;
}

const std::vector<std::pair<const char*, TAlignment>>& EnumIdents<TAlignment>::List() {
    static const std::vector<std::pair<const char*, TAlignment>> list = {
        {"taLeftJustify", taLeftJustify},
        {"taRightJustify", taRightJustify},
        {"taCenter", taCenter}};
    return list;
}
