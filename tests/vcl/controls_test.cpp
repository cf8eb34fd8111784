// Windowed controls: handles on demand, creation parameters, sizes, message handlers.
#include "vcl/forms.h"
#include "vcl/stdctrls.h"

#include <gmock/gmock.h>
#include <memory>
#include <vector>

namespace {

using ::testing::ElementsAre;

// A control with a title bar and a sizing border, whose WM_SIZE handler snaps the client area
// back to a fixed size, as a capture control bound to its image does.
class TSnappingControl : public TCustomControl {
  public:
    explicit TSnappingControl(TComponent* owner) : TCustomControl(owner) {
        // The sizes are recorded before the handler reacts, so each entry shows the state on
        // arrival. With snap set, the setters change the size from inside the handler and bring
        // further WM_SIZE messages, which nest within this call.
        OnMessage(WM_SIZE, [this](TMessage& m) {
            seen.push_back({Width(), Height(), ClientWidth(), ClientHeight()});
            if (snap) {
                ClientWidth(160);
                ClientHeight(120);
            } else {
                WMSize(m);
            }
        });
    }
    struct Seen {
        int width, height, clientWidth, clientHeight;
        // Lets EXPECT_EQ compare whole entries.
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    bool snap = false;

  protected:
    // The base class fills in its parameters first and the styles are added to them. Caption and
    // sizing border make the frame 8 pixels wider and 27 higher than the client area, the numbers
    // the size tests rest on.
    void CreateParams(TCreateParams& params) override {
        TCustomControl::CreateParams(params);
        params.Style |= WS_CHILD | WS_CLIPSIBLINGS | WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX |
                        WS_MAXIMIZEBOX;
    }
};

// Records which windows receive WM_CREATE, in order.
class CreationOrder {
  public:
    CreationOrder() {
        hook_ = AddMessageHook([this](const HookedMessage& m) {
            // Messages marked as returned are skipped, so the list follows the order in which
            // WM_CREATE goes in.
            if (m.msg == WM_CREATE && !m.returned) created.push_back(m.hwnd);
        });
    }
    // The hook holds a pointer to this object, so it must be gone before the object is.
    ~CreationOrder() { RemoveMessageHook(hook_); }
    std::vector<HWND> created;

  private:
    int hook_;
};

class ControlsTest : public ::testing::Test {
  protected:
    // Owns the controls the tests create with new, and frees them at the end of each test.
    std::unique_ptr<TForm> form = std::make_unique<TForm>(nullptr);
};

TEST_F(ControlsTest, HandlesAreCreatedOnDemandParentsFirst) {
    auto* panel = new TPanel(form.get());
    panel->Parent(form.get());
    auto* edit = new TEdit(form.get());
    edit->Parent(panel);
    auto* sibling = new TButton(form.get());
    sibling->Parent(panel);
    EXPECT_FALSE(form->HandleAllocated());
    EXPECT_FALSE(edit->HandleAllocated());

    // Starts listening only after the checks that no window exists yet, so the list holds what the
    // next call creates.
    CreationOrder order;
    // Asking for the innermost handle must create the whole chain above it, since a child window
    // needs its parent's handle. The sibling is not in that chain and stays without a window.
    const HWND h = edit->Handle();
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(form->HandleAllocated());
    ASSERT_TRUE(panel->HandleAllocated());
    EXPECT_THAT(order.created, ElementsAre(form->Handle(), panel->Handle(), h));
    EXPECT_EQ(GetParent(h), panel->Handle());
    EXPECT_EQ(GetParent(panel->Handle()), form->Handle());
    EXPECT_FALSE(sibling->HandleAllocated()) << "only the windows asked for are made";
    EXPECT_EQ(edit->Handle(), h) << "the handle is made once";
}

TEST_F(ControlsTest, CreationParametersGiveTheStyleAndTheCaption) {
    auto* plain = new TPanel(form.get());
    plain->Parent(form.get());
    plain->Caption("Grab to DIB");
    auto* framed = new TSnappingControl(form.get());
    framed->Parent(form.get());
    framed->Caption("Glimra1");

    // The mask keeps the upper 16 bits, which hold the general window styles; the lower 16 belong
    // to the window class.
    EXPECT_EQ(GetWindowStyle(plain->Handle()) & 0xFFFF0000u,
              WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE);
    EXPECT_EQ(GetWindowTextString(plain->Handle()), "Grab to DIB");
    // Child 0x40000000, clip siblings 0x04000000, caption 0x00C00000, sizing border 0x00040000 and
    // the two boxes 0x00030000 add up to 0x44C70000. Visibility is masked out, and the lower bits
    // are expected to be zero.
    EXPECT_EQ(GetWindowStyle(framed->Handle()) & ~WS_VISIBLE, 0x44C70000u);
    EXPECT_EQ(GetWindowTextString(framed->Handle()), "Glimra1");
}

TEST_F(ControlsTest, ClientSizeSettersOfACaptionedThickFramedChild) {
    auto* c = new TSnappingControl(form.get());
    c->Parent(form.get());
    // The frame takes 8 across and 27 down, so 168 by 147 leaves a client area of 160 by 120.
    c->SetBounds(0, 0, 168, 147);
    // Before the window exists the style decides the non-client area.
    EXPECT_EQ(c->ClientWidth(), 160);
    EXPECT_EQ(c->ClientHeight(), 120);
    // 200 plus the frame's 8 gives 208; the height must not move.
    c->ClientWidth(200);
    EXPECT_EQ(c->Width(), 208);
    EXPECT_EQ(c->Height(), 147);

    // From here on a real window exists, and the same arithmetic must hold with it: 240 plus 27
    // makes 267.
    c->Handle();
    c->ClientHeight(240);
    EXPECT_EQ(c->Width(), 208);
    EXPECT_EQ(c->Height(), 240 + 4 + 19 + 4);
    // A client rectangle starts at 0,0, so its right and bottom are the width and height.
    RECT r{};
    ASSERT_TRUE(GetClientRect(c->Handle(), &r));
    EXPECT_EQ(r.right, 200);
    EXPECT_EQ(r.bottom, 240);
    EXPECT_EQ(c->ClientWidth(), 200);
    EXPECT_EQ(c->ClientHeight(), 240);
}

TEST_F(ControlsTest, SizeHandlersSeeTheNewSizeAndMayResizeAgain) {
    auto* c = new TSnappingControl(form.get());
    c->Parent(form.get());
    c->SetBounds(0, 0, 168, 147);
    c->Handle();
    // Drops whatever creating the window has recorded.
    c->seen.clear();

    c->SetBounds(0, 0, 300, 200);
    ASSERT_FALSE(c->seen.empty());
    // The handler must already see the new size: 300 less 8 is 292, and 200 less 27 is 173.
    EXPECT_EQ(c->seen.front(), (TSnappingControl::Seen{300, 200, 292, 173}));

    c->seen.clear();
    c->snap = true;
    c->SetBounds(0, 0, 250, 250);
    // The first notification asks for the width, whose own notification asks for the height.
    ASSERT_GE(c->seen.size(), 2u);
    // The outer message arrives with 250 by 250. Setting the client width to 160 makes the control
    // 168 wide and sends the second message while the height is still 250; only then does the
    // height go to 147.
    EXPECT_EQ(c->seen[0], (TSnappingControl::Seen{250, 250, 242, 223}));
    EXPECT_EQ(c->seen[1], (TSnappingControl::Seen{168, 250, 160, 223}));
    EXPECT_EQ(c->seen.back().clientWidth, 160);
    EXPECT_EQ(c->seen.back().clientHeight, 120);
    EXPECT_EQ(c->Width(), 168);
    EXPECT_EQ(c->Height(), 147);
    // The window's own rectangle must agree with the control's properties after the nested
    // changes.
    RECT r{};
    GetWindowRect(c->Handle(), &r);
    EXPECT_EQ(r.right - r.left, 168);
    EXPECT_EQ(r.bottom - r.top, 147);
}

TEST_F(ControlsTest, MessagesReachTheHandlerOfTheirIdElseTheDefaultProcedure) {
    struct TProbe : TCustomControl {
        explicit TProbe(TComponent* o) : TCustomControl(o) {
            OnMessage(WM_USER + 1, [this](TMessage& m) {
                got = m.WParam;
                m.Result = 42;
            });
        }
        WPARAM got = 0;
    };
    auto* probe = new TProbe(form.get());
    probe->Parent(form.get());
    // SendMessageA returns once the handler has run, with m.Result as its value, so got can be
    // checked straight away.
    EXPECT_EQ(SendMessageA(probe->Handle(), WM_USER + 1, 7, 0), 42);
    EXPECT_EQ(probe->got, 7u);
    // No handler: the default procedure keeps the window text.
    SendMessageA(probe->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("text"));
    EXPECT_EQ(GetWindowTextString(probe->Handle()), "text");
}

TEST_F(ControlsTest, TopAlignedControlsSpanTheParentInsideItsBevels) {
    auto* panel = new TPanel(form.get());
    panel->Parent(form.get());
    panel->SetBounds(8, 8, 81, 121);
    // Each of the two bevels takes one pixel per side. The label therefore starts at 2,2 and is 81
    // less 4, or 77, wide.
    panel->BevelInner(bvRaised);
    panel->BevelOuter(bvLowered);
    auto* heading = new TLabel(form.get());
    // Without this the label could size itself to its text, and the height of 16 would not be a
    // fixed expectation.
    heading->AutoSize(false);
    heading->SetBounds(30, 40, 10, 16);
    heading->Parent(panel);
    heading->Align(alTop);
    EXPECT_EQ(heading->Left(), 2);
    EXPECT_EQ(heading->Top(), 2);
    EXPECT_EQ(heading->Width(), 77);
    EXPECT_EQ(heading->Height(), 16);

    panel->Handle();
    // The label must be aligned again when the panel changes: 121 less 4 is 117.
    panel->Width(121); // through the window and its WM_SIZE
    EXPECT_EQ(heading->Width(), 117);
}

TEST_F(ControlsTest, DestructionTakesTheWindowAndLeavesTheParent) {
    auto* panel = new TPanel(form.get());
    panel->Parent(form.get());
    auto* button = new TButton(form.get());
    button->Parent(panel);
    // The handles are kept as plain values, because the controls cannot be asked for them once
    // they are freed.
    const HWND buttonWindow = button->Handle();
    const HWND panelWindow = panel->Handle();
    ASSERT_EQ(panel->ControlCount(), 1);

    delete button;
    EXPECT_FALSE(IsWindow(buttonWindow));
    EXPECT_EQ(panel->ControlCount(), 0);
    // The button has left its owner's list as well as its parent's, so only the panel is still
    // owned by the form.
    EXPECT_EQ(form->ComponentCount(), 1);

    const HWND formWindow = form->Handle();
    form.reset(); // frees the panel it owns, with its window
    EXPECT_FALSE(IsWindow(panelWindow));
    EXPECT_FALSE(IsWindow(formWindow));
}

TEST_F(ControlsTest, ControlsWithoutOwnFontFollowTheirParents) {
    form->Font()->Name("Arial");
    form->Font()->Height(-13);
    auto* label = new TLabel(form.get());
    label->Parent(form.get());
    auto* styled = new TLabel(form.get());
    // Changing the height gives this label a font of its own. Setting the parent afterwards must
    // not overwrite it.
    styled->Font()->Height(-19);
    styled->Parent(form.get());
    EXPECT_EQ(label->Font()->Name(), "Arial");
    EXPECT_EQ(label->Font()->Height(), -13);
    EXPECT_EQ(styled->Font()->Height(), -19);
    // A later change in the parent's font must still reach the label that follows it, and only
    // that one.
    form->Font()->Height(-11);
    EXPECT_EQ(label->Font()->Height(), -11);
    EXPECT_EQ(styled->Font()->Height(), -19);
}

} // namespace
