/*
 * Checks how windows begin and end in the window layer: what their handles are worth afterwards,
 * which messages their procedures get, and when the Qt widgets behind them go. A test creates
 * windows whose procedures write to a MessageLog or to captured variables, ends one of them by
 * some route, then asks IsWindow, the log or a QPointer what is left. Posted messages and work
 * carried over from another thread only happen once ProcessPendingMessages runs, so tests that
 * depend on them call it before they look.
 */
#include "win/qt_bridge.h"
#include "win/support/message_log.h"
#include "win/winapi.h"

#include <QPointer>
#include <gmock/gmock.h>
#include <set>
#include <thread>

using namespace glimra::win::testing;
using ::testing::ElementsAre;

namespace {

// Lies in the private range from WM_USER up, so no system message can be mistaken for it.
constexpr UINT kProbe = WM_USER + 7;

// The window's procedure records into the log, so the log has to outlive the window.
HWND TopLevel(MessageLog& log) {
    return CreateWindowExA(0, "top", WS_OVERLAPPED, 0, 0, 200, 150, 0, log.Procedure());
}

// Takes any window as parent, so calling it with a child builds a deeper tree.
HWND Child(MessageLog& log, HWND parent) {
    return CreateWindowExA(0, "child", WS_CHILD | WS_VISIBLE, 0, 0, 50, 40, parent,
                           log.Procedure());
}

// Each window is destroyed before the next is made, which is when a freed handle would be tempting
// to hand out again. A repeated value makes insert report false.
TEST(WindowHandles, AreNeverReusedAfterDestruction) {
    MessageLog log;
    std::set<HWND> seen;
    for (int i = 0; i < 50; ++i) {
        const HWND hwnd = TopLevel(log);
        ASSERT_NE(hwnd, 0u);
        EXPECT_TRUE(seen.insert(hwnd).second) << "handle " << hwnd << " handed out twice";
        EXPECT_TRUE(DestroyWindow(hwnd));
    }
}

TEST(WindowHandles, MessagesToNullUnknownOrDestroyedHandlesReachNobody) {
    MessageLog log;
    // The log is declared before the guard, so it is still there when the guard's destructor
    // destroys this window.
    WindowGuard bystander(TopLevel(log));
    const HWND doomed = TopLevel(log);
    ASSERT_TRUE(DestroyWindow(doomed));
    // Drops the messages of creation and destruction, so that anything found in the log at the end
    // must come from the loop below.
    log.Clear();

    // Four kinds of dead target: null, once valid, far out of range, and near a live handle but
    // never given out.
    for (const HWND target : {HWND(0), doomed, HWND(0xFFFFFFF0u), HWND(bystander.get() + 1000)}) {
        EXPECT_EQ(SendMessageA(target, kProbe, 1, 2), 0) << "target " << target;
        // Posting to a null handle may succeed, since in the Windows API it addresses the thread
        // and not a window. The second operand therefore lets 0 through with either result.
        EXPECT_FALSE(PostMessageA(target, kProbe, 1, 2) && target != 0) << "target " << target;
        EXPECT_FALSE(IsWindow(target));
        EXPECT_FALSE(SetWindowPos(target, 0, 1, 1, 10, 10, SWP_NOZORDER));
        EXPECT_FALSE(DestroyWindow(target));
        EXPECT_EQ(DefWindowProcA(target, WM_GETTEXTLENGTH, 0, 0), 0);
        EXPECT_EQ(GetWindowTextString(target), "");
    }
    // Posted messages are delivered only here. Without this step the log would be empty even if
    // one had been queued for the bystander.
    ProcessPendingMessages();
    EXPECT_TRUE(log.All().empty()) << "a message reached another window";
}

// The procedure's own sum must come back through SendMessageA: 40 + 2 gives 42, and the one
// counted call has finished by then.
TEST(WindowHandles, ResultOfTheProcedureIsReturnedSynchronously) {
    int calls = 0;
    const WindowGuard hwnd(CreateWindowExA(0, "", 0, 0, 0, 10, 10, 0,
                                           [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                               if (m != kProbe) return DefWindowProcA(h, m, w, l);
                                               ++calls;
                                               return static_cast<LRESULT>(w + l);
                                           }));
    EXPECT_EQ(SendMessageA(hwnd, kProbe, 40, 2), 42);
    EXPECT_EQ(calls, 1);
}

// WS_CHILD is refused both without a parent and with one that has been destroyed; either way the
// returned handle is 0.
TEST(WindowHandles, ChildNeedsALiveParent) {
    MessageLog log;
    EXPECT_EQ(CreateWindowExA(0, "", WS_CHILD, 0, 0, 5, 5, 0, log.Procedure()), 0u);
    const HWND gone = TopLevel(log);
    DestroyWindow(gone);
    EXPECT_EQ(CreateWindowExA(0, "", WS_CHILD, 0, 0, 5, 5, gone, log.Procedure()), 0u);
}

// A result of -1 from WM_CREATE vetoes the window. The caller gets only 0, so the procedure notes
// the handle it was called with, and that handle must be dead too.
TEST(WindowCreation, FailsWhenTheProcedureRejectsWmCreate) {
    std::vector<HWND> seen;
    const HWND hwnd = CreateWindowExA(0, "", 0, 0, 0, 10, 10, 0,
                                      [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                          seen.push_back(h);
                                          return m == WM_CREATE ? -1 : DefWindowProcA(h, m, w, l);
                                      });
    EXPECT_EQ(hwnd, 0u);
    ASSERT_FALSE(seen.empty());
    EXPECT_FALSE(IsWindow(seen.front()));
}

// WM_DESTROY goes from the top down, each child's subtree before its next sibling, and
// WM_NCDESTROY comes back in exactly the reverse order. A parent thus hears of its end before its
// children do, and is the last to be let go.
TEST(WindowDestruction, ReachesDescendantsInOrderAndKillsEveryHandle) {
    MessageLog log;
    const HWND top = TopLevel(log);
    const HWND child = Child(log, top);
    const HWND grandchild = Child(log, child);
    const HWND sibling = Child(log, top);
    log.Clear();

    ASSERT_TRUE(DestroyWindow(top));

    // Other messages that destruction may bring are left out, so only the relative order of these
    // two kinds is pinned down.
    std::vector<std::pair<HWND, UINT>> order;
    for (const Received& r : log.All())
        if (r.msg == WM_DESTROY || r.msg == WM_NCDESTROY) order.emplace_back(r.hwnd, r.msg);
    EXPECT_THAT(order,
                ElementsAre(std::pair(top, WM_DESTROY), std::pair(child, WM_DESTROY),
                            std::pair(grandchild, WM_DESTROY), std::pair(sibling, WM_DESTROY),
                            std::pair(sibling, WM_NCDESTROY), std::pair(grandchild, WM_NCDESTROY),
                            std::pair(child, WM_NCDESTROY), std::pair(top, WM_NCDESTROY)));
    for (const HWND h : {top, child, grandchild, sibling}) {
        EXPECT_FALSE(IsWindow(h));
        EXPECT_EQ(SendMessageA(h, kProbe, 0, 0), 0);
    }
}

TEST(WindowDestruction, DestroyingAChildLeavesParentAndSiblingsAlive) {
    MessageLog log;
    const WindowGuard top(TopLevel(log));
    const HWND child = Child(log, top);
    const HWND sibling = Child(log, top);
    ASSERT_TRUE(DestroyWindow(child));
    EXPECT_TRUE(IsWindow(top));
    EXPECT_TRUE(IsWindow(sibling));
    EXPECT_EQ(GetParent(sibling), top.get());
    // From here the log shows only what destroying the parent causes. The child that went earlier
    // must get nothing more, while the sibling gets its pair once.
    log.Clear();
    DestroyWindow(top);
    EXPECT_THAT(log.MessagesTo(child), ElementsAre()) << "a destroyed child was destroyed again";
    EXPECT_THAT(log.MessagesTo(sibling), ElementsAre(WM_DESTROY, WM_NCDESTROY));
}

TEST(WindowDestruction, DeletesTheWidgets) {
    MessageLog log;
    const HWND top = TopLevel(log);
    // WS_CAPTION gives the child a frame widget apart from its client widget, so that the test can
    // follow both.
    const HWND child =
        CreateWindowExA(0, "c", WS_CHILD | WS_CAPTION, 0, 0, 60, 60, top, log.Procedure());
    // A QPointer turns null when its object is deleted, so it can be asked safely after the window
    // has gone.
    QPointer<QWidget> topWidget = glimra::win::FrameWidget(top);
    QPointer<QWidget> childFrame = glimra::win::FrameWidget(child);
    QPointer<QWidget> childClient = glimra::win::ClientWidget(child);
    ASSERT_TRUE(topWidget && childFrame && childClient);
    EXPECT_NE(childFrame.data(), childClient.data());
    // A child's frame sits inside the parent's client widget, not inside the parent's frame.
    EXPECT_EQ(childFrame->parentWidget(), glimra::win::ClientWidget(top));

    DestroyWindow(top);
    EXPECT_EQ(glimra::win::ClientWidget(child), nullptr);
    // Outside every event handler the widgets go at once (this program's application is the
    // one the window layer created, which knows).
    EXPECT_TRUE(topWidget.isNull());
    EXPECT_TRUE(childFrame.isNull());
    EXPECT_TRUE(childClient.isNull());
}

// Sending 9 must leave 10 in afterwards and return 5, which shows that the procedure ran on to its
// end after its window was destroyed.
TEST(WindowDestruction, WindowMayDestroyItselfInsideItsOwnProcedure) {
    int afterwards = 0;
    HWND self = 0;
    self = CreateWindowExA(0, "", 0, 0, 0, 10, 10, 0,
                           [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                               if (m == kProbe) {
                                   DestroyWindow(h);
                                   // The procedure object and its captures must still be there.
                                   afterwards = static_cast<int>(w) + 1;
                                   return 5;
                               }
                               return DefWindowProcA(h, m, w, l);
                           });
    ASSERT_NE(self, 0u);
    EXPECT_EQ(SendMessageA(self, kProbe, 9, 0), 5);
    EXPECT_EQ(afterwards, 10);
    EXPECT_FALSE(IsWindow(self));
}

// What a procedure holds is let go of with its window, but only once the outermost message
// to the window has returned: an object a procedure owns may end its own window.
TEST(WindowDestruction, TheProcedureIsReleasedAfterTheOutermostMessage) {
    auto held = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = held;
    bool heldInside = false;
    const HWND self = CreateWindowExA(0, "", 0, 0, 0, 10, 10, 0,
                                      [held, watch, &heldInside](HWND h, UINT m, WPARAM w,
                                                                 LPARAM l) -> LRESULT {
                                          if (m == kProbe && w == 1) {
                                              // The nested message destroys the window and returns
                                              // while the outer one is still running. The line
                                              // after it records whether the procedure's captures
                                              // outlived that.
                                              SendMessageA(h, kProbe, 2, 0);
                                              heldInside = !watch.expired();
                                              return 1;
                                          }
                                          if (m == kProbe && w == 2) DestroyWindow(h);
                                          return DefWindowProcA(h, m, w, l);
                                      });
    ASSERT_NE(self, 0u);
    // Gives up the test's own reference, so the copy captured by the procedure is the last owner
    // and watch, being weak, tells when it is released.
    held.reset();
    EXPECT_FALSE(watch.expired()) << "the procedure holds it";
    EXPECT_EQ(SendMessageA(self, kProbe, 1, 0), 1);
    EXPECT_FALSE(IsWindow(self));
    EXPECT_TRUE(heldInside) << "let go of while a message to it still ran";
    EXPECT_TRUE(watch.expired()) << "kept after the window ended";
}

// The child's window ends as part of its parent's while the child is still handling the message
// that caused it.
TEST(WindowDestruction, ParentDestroyedFromAChildProcedure) {
    MessageLog log;
    const HWND top = TopLevel(log);
    const HWND child = CreateWindowExA(0, "", WS_CHILD, 0, 0, 5, 5, top,
                                       log.Procedure([&](HWND, UINT m, WPARAM, LPARAM) {
                                           if (m == kProbe) DestroyWindow(top);
                                       }));
    SendMessageA(child, kProbe, 0, 0);
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(child));
}

// Another thread's DestroyWindow is done on the windows' thread, by its message loop: the
// WM_DESTROY comes there, never on the caller's thread.
TEST(WindowDestruction, FromAnotherThreadIsCarriedToTheWindowsThread) {
    std::thread::id destroyedOn;
    const HWND hwnd = CreateWindowExA(0, "", 0, 0, 0, 10, 10, 0,
                                      [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                          if (m == WM_DESTROY)
                                              destroyedOn = std::this_thread::get_id();
                                          return DefWindowProcA(h, m, w, l);
                                      });
    ASSERT_NE(hwnd, 0u);
    // deadHandle starts as TRUE so that the final check can pass only if the second call really
    // returned FALSE.
    BOOL fromThere = FALSE, deadHandle = TRUE;
    // This thread waits in join and handles no messages meanwhile, so DestroyWindow must return
    // without waiting for the destruction. Its TRUE means the request was taken, not that the
    // window is gone.
    std::thread([&] { fromThere = DestroyWindow(hwnd); }).join();
    EXPECT_TRUE(fromThere);
    EXPECT_TRUE(IsWindow(hwnd)) << "destroyed on the other thread";
    ProcessPendingMessages();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(destroyedOn, std::this_thread::get_id());
    std::thread([&] { deadHandle = DestroyWindow(hwnd); }).join();
    EXPECT_FALSE(deadHandle);
}

// The recording procedure passes WM_CLOSE on to DefWindowProcA, which destroys the window and,
// with it, the child.
TEST(WindowDestruction, WmCloseThroughDefWindowProcDestroys) {
    MessageLog log;
    const HWND top = TopLevel(log);
    const HWND child = Child(log, top);
    SendMessageA(top, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(child));
}

// A window made around a given widget has no separate frame here: frame and client are both that
// widget, placed at the requested position inside the parent's client area.
TEST(BridgeWidgets, ContentWidgetIsTheClientAreaAndBelongsToTheWindow) {
    MessageLog log;
    const WindowGuard top(TopLevel(log));
    auto* content = new QWidget;
    QPointer<QWidget> watch = content;
    const HWND button = glimra::win::CreateWindowForWidget(0, "OK", WS_CHILD | WS_VISIBLE, 10, 20,
                                                           75, 25, top, log.Procedure(), content);
    ASSERT_NE(button, 0u);
    EXPECT_EQ(glimra::win::ClientWidget(button), content);
    EXPECT_EQ(glimra::win::FrameWidget(button), content);
    EXPECT_EQ(content->parentWidget(), glimra::win::ClientWidget(top));
    EXPECT_EQ(content->geometry(), QRect(10, 20, 75, 25));
    EXPECT_EQ(glimra::win::WindowOf(content), button);
    // A widget nested in the content must lead to the same window, so the lookup cannot depend on
    // an exact match.
    auto* inner = new QWidget(content);
    EXPECT_EQ(glimra::win::WindowOf(inner), button);
    EXPECT_EQ(GetWindowTextString(button), "OK");
    DestroyWindow(button);
    ProcessPendingMessages();
    EXPECT_TRUE(watch.isNull());
}

// CreateWindowForWidget takes over the content even when it fails, here for want of a parent. A
// caller must not delete the widget or use it after a refusal.
TEST(BridgeWidgets, ContentOfAFailedCreationIsDeleted) {
    glimra::win::EnsureApplication(); // a widget needs the application first
    QPointer<QWidget> content = new QWidget;
    const HWND orphan =
        glimra::win::CreateWindowForWidget(0, "", WS_CHILD, 0, 0, 5, 5, 0, nullptr, content.data());
    EXPECT_EQ(orphan, 0u);
    ProcessPendingMessages();
    EXPECT_TRUE(content.isNull());
}

} // namespace
