/*
 * Checks the frame that the layer draws around child windows: how thick it is for a given style,
 * how it reduces the client area, and how dragging it moves or resizes the window. The drag tests
 * send Qt mouse events to the frame widget, then compare the outer rectangle, the client size and
 * the logged messages. Top-level windows get no such frame, so their client and outer rectangles
 * are equal.
 */
#include "win/qt_bridge.h"
#include "win/support/message_log.h"
#include "win/winapi.h"

#include <QApplication>
#include <QMouseEvent>
#include <gmock/gmock.h>

using namespace glimra::win::testing;
using ::testing::ElementsAre;

namespace {

struct MetricsCase {
    const char* name;
    DWORD style;
    NonClientMetrics expected;
};

// A caption adds 19 pixels to the top edge only: 3 becomes 22 with the dialog frame, and 4 becomes
// 23 with the sizing border. Without WS_CHILD the metrics are zero whatever the other style bits
// say.
TEST(NonClientMetrics, FollowTheStyle) {
    const MetricsCase cases[] = {
        {"plain child", WS_CHILD, {0, 0, 0, 0}},
        {"border", WS_CHILD | WS_BORDER, {1, 1, 1, 1}},
        {"dialog frame", WS_CHILD | WS_DLGFRAME, {3, 3, 3, 3}},
        {"caption", WS_CHILD | WS_CAPTION, {3, 22, 3, 3}},
        {"sizing border", WS_CHILD | WS_THICKFRAME, {4, 4, 4, 4}},
        {"caption and sizing border", WS_CHILD | WS_CAPTION | WS_THICKFRAME, {4, 23, 4, 4}},
        {"the control's style", 0x44C70000, {4, 23, 4, 4}},
        {"top-level, decorated by the window manager", WS_CAPTION | WS_THICKFRAME, {0, 0, 0, 0}},
        {"popup", WS_POPUP | WS_BORDER, {0, 0, 0, 0}},
    };
    for (const MetricsCase& c : cases) {
        const NonClientMetrics m = NonClientFor(c.style);
        EXPECT_EQ(m.left, c.expected.left) << c.name;
        EXPECT_EQ(m.top, c.expected.top) << c.name;
        EXPECT_EQ(m.right, c.expected.right) << c.name;
        EXPECT_EQ(m.bottom, c.expected.bottom) << c.name;
    }
}

class NonClient : public ::testing::Test {
  protected:
    void SetUp() override {
        top = CreateWindowExA(0, "top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300, 0,
                              log.Procedure());
        child = CreateWindowExA(0, "Glimra1", 0x44C70000 | WS_VISIBLE, 10, 10, 168, 147, top,
                                log.Procedure());
        // A fatal failure in SetUp keeps the test body from running with a null handle.
        ASSERT_NE(child, 0u);
    }
    void TearDown() override { DestroyWindow(top); }

    MessageLog log;
    HWND top = 0;
    HWND child = 0;
};

// Width 168 - 4 - 4 = 160 and height 147 - 23 - 4 = 120. The client widget sits at (4, 23) inside
// the frame widget, which covers the whole outer rectangle.
TEST_F(NonClient, CaptionedSizingWindowOf168By147HasA160By120ClientArea) {
    RECT client{};
    ASSERT_TRUE(GetClientRect(child, &client));
    EXPECT_EQ(client.right, 160);
    EXPECT_EQ(client.bottom, 120);
    EXPECT_EQ(glimra::win::ClientWidget(child)->geometry(), QRect(4, 23, 160, 120));
    EXPECT_EQ(glimra::win::FrameWidget(child)->geometry(), QRect(10, 10, 168, 147));
}

TEST_F(NonClient, TopLevelClientIsItsOuterRectangle) {
    RECT client{};
    GetClientRect(top, &client);
    EXPECT_EQ(client.right, 400);
    EXPECT_EQ(client.bottom, 300);
    EXPECT_EQ(glimra::win::FrameWidget(top), glimra::win::ClientWidget(top));
    EXPECT_TRUE(glimra::win::FrameWidget(top)->isWindow());
    EXPECT_EQ(glimra::win::FrameWidget(top)->windowTitle(), "top");
    SetWindowTextA(top, "renamed");
    EXPECT_EQ(glimra::win::FrameWidget(top)->windowTitle(), "renamed");
}

// A mouse event at a global position, as the pointer is where it is whatever the frame does.
void Mouse(QWidget* widget, QEvent::Type type, QPointF global, Qt::MouseButtons buttons) {
    // Recomputed for each event because the frame may have moved since the last one. In the title
    // bar drag, if the first step moved the frame by (10, 15), the second arrives at local (60,
    // 27), not (70, 42).
    const QPointF local = global - QPointF(widget->mapToGlobal(QPoint(0, 0)));
    // A move event has no triggering button; the held one appears only in `buttons`.
    QMouseEvent event(type, local, global,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Presses at `from` (frame coordinates) and drags by `delta` in two steps.
void Drag(QWidget* frame, QPoint from, QPoint delta) {
    const QPointF start = frame->mapToGlobal(QPointF(from));
    Mouse(frame, QEvent::MouseButtonPress, start, Qt::LeftButton);
    Mouse(frame, QEvent::MouseMove, start + QPointF(delta) / 2, Qt::LeftButton);
    Mouse(frame, QEvent::MouseMove, start + QPointF(delta), Qt::LeftButton);
    Mouse(frame, QEvent::MouseButtonRelease, start + QPointF(delta), Qt::NoButton);
}

TEST_F(NonClient, DraggingTheBottomRightBorderResizesThroughWmSize) {
    QWidget* frame = glimra::win::FrameWidget(child);
    log.Clear();
    // (166, 145) lies in the 4-pixel corner of the 168 by 147 frame. The drag gives 168 + 32 = 200
    // by 147 + 13 = 160 outside, and 200 - 8 = 192 by 160 - 27 = 133 for the client.
    Drag(frame, QPoint(166, 145), QPoint(32, 13));

    RECT r{};
    GetWindowRect(child, &r);
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(r.bottom - r.top, 160);
    EXPECT_EQ(r.left, 10) << "a bottom-right drag keeps the origin";
    ASSERT_FALSE(log.Of(WM_SIZE).empty());
    EXPECT_EQ(log.Of(WM_SIZE).back(),
              (Received{child, WM_SIZE, SIZE_RESTORED, SizeParam(192, 133)}));
    EXPECT_EQ(glimra::win::ClientWidget(child)->size(), QSize(192, 133));
}

TEST_F(NonClient, DraggingTheLeftBorderMovesTheLeftEdgeOnly) {
    // The right edge has to stay at 10 + 168 = 178, so moving the left edge from 10 to 4 widens
    // the window by 6.
    Drag(glimra::win::FrameWidget(child), QPoint(1, 70), QPoint(-6, 0));

    RECT r{};
    GetWindowRect(child, &r);
    EXPECT_EQ(r.left, 4);
    EXPECT_EQ(r.right, 178);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.bottom, 157);
}

TEST_F(NonClient, ShrinkingStopsAtTheNonClientArea) {
    QWidget* frame = glimra::win::FrameWidget(child);
    // Pulls far past zero. The outer size stops at 4 + 4 = 8 by 23 + 4 = 27, where the client area
    // is empty but not negative.
    Drag(frame, QPoint(166, 145), QPoint(-500, -500));
    RECT client{};
    GetClientRect(child, &client);
    EXPECT_EQ(client.right, 0);
    EXPECT_EQ(client.bottom, 0);
    RECT outer{};
    GetWindowRect(child, &outer);
    EXPECT_EQ(outer.right - outer.left, 8);
    EXPECT_EQ(outer.bottom - outer.top, 27);
}

TEST_F(NonClient, DraggingTheTitleBarMoves) {
    QWidget* frame = glimra::win::FrameWidget(child);
    log.Clear();
    // y = 12 is below the 4-pixel border and above the client area that starts at 23, so the press
    // hits the caption. The origin goes from (10, 10) to (30, 40).
    Drag(frame, QPoint(50, 12), QPoint(20, 30));
    RECT r{};
    GetWindowRect(child, &r);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.right - r.left, 168);
    EXPECT_TRUE(log.Of(WM_SIZE).empty());
    EXPECT_FALSE(log.Of(WM_MOVE).empty());
}

TEST_F(NonClient, WithoutSizingBorderTheEdgeCannotBeDragged) {
    const WindowGuard fixed(CreateWindowExA(0, "fixed", WS_CHILD | WS_CAPTION | WS_VISIBLE, 200, 10,
                                            100, 80, top, log.Procedure()));
    // Presses within the 3-pixel corner of the 100 by 80 frame, a spot that would resize the
    // window if it had a sizing border.
    Drag(glimra::win::FrameWidget(fixed), QPoint(98, 78), QPoint(20, 20));
    RECT r{};
    GetWindowRect(fixed, &r);
    EXPECT_EQ(r.right - r.left, 100);
    EXPECT_EQ(r.bottom - r.top, 80);
}

} // namespace
