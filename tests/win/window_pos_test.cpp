/*
 * Checks that moving, resizing, showing and enabling a window through the Win32-style calls
 * delivers the right messages and leaves the Qt widgets behind it in the same state. The fixture
 * gives each test a fresh hidden parent and a message log shared by the windows whose procedure
 * comes from it. Tests create a child, clear the log so that creation messages don't count, make
 * the call, then compare the log, the window rectangles and the frame or client widget.
 */
#include "win/qt_bridge.h"
#include "win/support/message_log.h"
#include "win/winapi.h"

#include <gmock/gmock.h>

using namespace glimra::win::testing;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The expectations below give this style a frame of 8 pixels in width and 27 in height, with 4 to
// the left of the client area and 23 above it.
constexpr DWORD kControlStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CAPTION | WS_THICKFRAME;

// A hidden top-level window with a hidden child, both logging.
class WindowPos : public ::testing::Test {
  protected:
    void SetUp() override {
        top = CreateWindowExA(0, "top", WS_OVERLAPPED, 0, 0, 400, 300, 0, log.Procedure());
        ASSERT_NE(top, 0u);
    }
    // Destroying the parent takes the children with it, so tests may leave theirs behind. The log
    // is a fixture member and still exists when the destruction messages arrive.
    void TearDown() override { DestroyWindow(top); }

    HWND MakeChild(DWORD style, WindowProc proc) {
        return CreateWindowExA(0, "child", style, 0, 0, 100, 80, top, std::move(proc));
    }

    MessageLog log;
    HWND top = 0;
};

TEST_F(WindowPos, SizeChangeSendsWmSizeBeforeReturningEvenWhileHidden) {
    const HWND child = MakeChild(WS_CHILD, log.Procedure());
    ASSERT_FALSE(IsWindowVisible(child));
    log.Clear();

    ASSERT_TRUE(SetWindowPos(child, 0, 0, 0, 120, 90, SWP_NOZORDER | SWP_NOMOVE));

    // The log is read straight after the call with no event loop run in between, so a posted or
    // deferred WM_SIZE would fail here.
    EXPECT_THAT(log.Of(WM_SIZE),
                ElementsAre(Received{child, WM_SIZE, SIZE_RESTORED, SizeParam(120, 90)}));
    EXPECT_THAT(log.Of(WM_MOVE), IsEmpty());
    RECT r{};
    GetWindowRect(child, &r);
    EXPECT_EQ(r.right - r.left, 120);
    EXPECT_EQ(r.bottom - r.top, 90);
    EXPECT_EQ(glimra::win::FrameWidget(child)->size(), QSize(120, 90));
}

TEST_F(WindowPos, SizeParamIsTheClientSizeOfAFramedWindow) {
    const HWND child = MakeChild(kControlStyle, log.Procedure());
    log.Clear();
    // The size passed in is the outer one: 168 - 8 = 160 and 147 - 27 = 120 are what WM_SIZE must
    // carry.
    SetWindowPos(child, 0, 0, 0, 168, 147, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_THAT(log.Of(WM_SIZE),
                ElementsAre(Received{child, WM_SIZE, SIZE_RESTORED, SizeParam(160, 120)}));
}

TEST_F(WindowPos, NothingIsSentWhenNothingChanges) {
    const HWND child = MakeChild(WS_CHILD, log.Procedure());
    SetWindowPos(child, 0, 5, 6, 70, 60, SWP_NOZORDER);
    log.Clear();

    SetWindowPos(child, 0, 5, 6, 70, 60, SWP_NOZORDER);
    // With both SWP_NOMOVE and SWP_NOSIZE set, the position 99, 99 and the zero size must be
    // ignored.
    SetWindowPos(child, 0, 99, 99, 0, 0, SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    MoveWindow(child, 5, 6, 70, 60, TRUE);

    EXPECT_THAT(log.MessagesTo(child), IsEmpty());
}

struct FlagCase {
    UINT flags;
    bool expectMove;
    bool expectSize;
    // Holds edges, not a size: moving to 10, 20 with the original 100 x 80 gives right 110 and
    // bottom 100.
    RECT expected;
};

TEST_F(WindowPos, FlagsSelectWhatChanges) {
    const FlagCase cases[] = {
        {SWP_NOZORDER, true, true, {10, 20, 60, 60}},
        {SWP_NOZORDER | SWP_NOMOVE, false, true, {0, 0, 50, 40}},
        {SWP_NOZORDER | SWP_NOSIZE, true, false, {10, 20, 110, 100}},
        {SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE, false, false, {0, 0, 100, 80}},
    };
    for (const FlagCase& c : cases) {
        // A new child for each case starts again at 0, 0 with 100 x 80, so no case depends on the
        // one before.
        const WindowGuard child(MakeChild(WS_CHILD, log.Procedure()));
        log.Clear();
        SetWindowPos(child, 0, 10, 20, 50, 40, c.flags);
        EXPECT_EQ(log.Of(WM_MOVE).size(), c.expectMove ? 1u : 0u) << "flags " << c.flags;
        EXPECT_EQ(log.Of(WM_SIZE).size(), c.expectSize ? 1u : 0u) << "flags " << c.flags;
        RECT r{};
        GetWindowRect(child, &r);
        EXPECT_EQ(r.left, c.expected.left) << "flags " << c.flags;
        EXPECT_EQ(r.top, c.expected.top) << "flags " << c.flags;
        EXPECT_EQ(r.right, c.expected.right) << "flags " << c.flags;
        EXPECT_EQ(r.bottom, c.expected.bottom) << "flags " << c.flags;
    }
}

TEST_F(WindowPos, WmMoveCarriesTheClientAreaOrigin) {
    const HWND child = MakeChild(kControlStyle, log.Procedure());
    log.Clear();
    SetWindowPos(child, 0, 30, 40, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    // SizeParam serves here to pack x and y: 30 + 4 = 34 and 40 + 23 = 63. The frame widget keeps
    // the outer position 30, 40.
    EXPECT_THAT(log.Of(WM_MOVE), ElementsAre(Received{child, WM_MOVE, 0, SizeParam(34, 63)}));
    EXPECT_EQ(glimra::win::FrameWidget(child)->pos(), QPoint(30, 40));
}

// A window that snaps back to a client size of 160 x 120 from inside its WM_SIZE, one side at
// a time, as a control keeping its image size does.
TEST_F(WindowPos, WindowMayResizeItselfInsideItsWmSize) {
    std::vector<LPARAM> sizes;
    // Depth rises before the nested SetWindowPos and falls after it, so maxDepth shows whether
    // each WM_SIZE arrived inside the previous one.
    int depth = 0, maxDepth = 0;
    HWND child = 0;
    child = MakeChild(kControlStyle, [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        // The captured locals are used only for WM_SIZE. The child lives until TearDown, after
        // they have gone, so handling of destruction messages must not touch them.
        if (m == WM_SIZE) {
            sizes.push_back(l);
            maxDepth = std::max(maxDepth, ++depth);
            const int width = LOWORD(l), height = HIWORD(l);
            RECT outer{};
            GetWindowRect(h, &outer);
            // The frame size is outer minus client, which needs GetWindowRect to report the new
            // size already while WM_SIZE is being handled.
            const int ncx = (outer.right - outer.left) - width;
            const int ncy = (outer.bottom - outer.top) - height;
            if (width != 160)
                SetWindowPos(h, 0, 0, 0, 160 + ncx, outer.bottom - outer.top,
                             SWP_NOZORDER | SWP_NOMOVE);
            else if (height != 120)
                SetWindowPos(h, 0, 0, 0, outer.right - outer.left, 120 + ncy,
                             SWP_NOZORDER | SWP_NOMOVE);
            --depth;
            return 0;
        }
        return DefWindowProcA(h, m, w, l);
    });
    ASSERT_NE(child, 0u);

    SetWindowPos(child, 0, 0, 0, 300, 250, SWP_NOZORDER | SWP_NOMOVE);

    // Outer 300 x 250 gives client 292 x 223; the width fix makes it 160 x 223, the height fix 160
    // x 120, and the third message changes nothing, ending the recursion. The vector is never
    // cleared, so creation must not deliver a WM_SIZE either.
    EXPECT_THAT(sizes, ElementsAre(SizeParam(292, 223), SizeParam(160, 223), SizeParam(160, 120)));
    EXPECT_EQ(maxDepth, 3);
    RECT client{};
    GetClientRect(child, &client);
    EXPECT_EQ(client.right, 160);
    EXPECT_EQ(client.bottom, 120);
    EXPECT_EQ(glimra::win::ClientWidget(child)->size(), QSize(160, 120));
    EXPECT_EQ(glimra::win::FrameWidget(child)->size(), QSize(168, 147));
}

TEST_F(WindowPos, ShowAndHideFollowTheParentChain) {
    const HWND child = MakeChild(WS_CHILD | WS_VISIBLE, log.Procedure());
    const HWND hidden = MakeChild(WS_CHILD | WS_CAPTION, log.Procedure());
    EXPECT_FALSE(IsWindowVisible(child)) << "parent is hidden";
    ShowWindow(top, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_TRUE(glimra::win::FrameWidget(child)->isVisible());
    EXPECT_FALSE(IsWindowVisible(hidden));
    // Qt shows children along with their parent unless they were explicitly hidden, so a child
    // without WS_VISIBLE has to stay hidden on its own account.
    EXPECT_FALSE(glimra::win::FrameWidget(hidden)->isVisible()) << "shown along with its parent";
    ShowWindow(hidden, SW_SHOW);
    EXPECT_TRUE(glimra::win::ClientWidget(hidden)->isVisible());
    ShowWindow(child, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(child));
    EXPECT_FALSE(glimra::win::FrameWidget(child)->isVisible());
    // SWP_SHOWWINDOW must still take effect when the move and size parts are switched off.
    SetWindowPos(child, 0, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    EXPECT_TRUE(IsWindowVisible(child));
}

TEST_F(WindowPos, EnableWindowReportsThePreviousState) {
    const HWND child = MakeChild(WS_CHILD, log.Procedure());
    // The result is nonzero if the window was disabled before the call, so it says nothing about
    // success.
    EXPECT_FALSE(EnableWindow(child, FALSE)) << "was enabled";
    EXPECT_FALSE(IsWindowEnabled(child));
    EXPECT_FALSE(glimra::win::FrameWidget(child)->isEnabled());
    EXPECT_TRUE(EnableWindow(child, TRUE)) << "was disabled";
    EXPECT_TRUE(IsWindowEnabled(child));
}

} // namespace
