/*
 * Exercises the message queue, quit requests, nested loops and timers of the window layer. Posted
 * messages wait until a loop or ProcessPendingMessages dispatches them, and a quit request is
 * remembered until the outermost RunMessageLoop takes it; nested and modal loops end on it but
 * leave it in place. That request outlives a single test, so the fixture resets it on both sides.
 * Its window also carries a watchdog timer that turns a hanging loop into a failed test.
 */
#include "win/support/message_log.h"
#include "win/winapi.h"

#include <chrono>
#include <gmock/gmock.h>
#include <thread>

using namespace glimra::win::testing;
using ::testing::ElementsAre;

namespace {

constexpr UINT kTick = WM_USER + 3;

// Timer id kept apart from the small ids the tests use, since the procedure recognises the
// watchdog by its id alone.
constexpr std::uintptr_t kWatchdog = 999;

// A loop that failed to end would hang the test; the watchdog ends it and the test fails.
class MessageLoop : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetQuitRequest();
        hwnd = CreateWindowExA(0, "loop", 0, 0, 0, 10, 10, 0,
                               log.Procedure([this](HWND, UINT m, WPARAM w, LPARAM) {
                                   if (m == WM_TIMER && w == kWatchdog) {
                                       watchdogFired = true;
                                       // Quitting ends the running loops, and the flag makes
                                       // TearDown report the failure even if the test's own
                                       // expectations happen to hold.
                                       PostQuitMessage(-1);
                                   }
                               }));
        SetTimer(hwnd, kWatchdog, 5000);
    }
    void TearDown() override {
        EXPECT_FALSE(watchdogFired) << "a loop did not end by itself";
        DestroyWindow(hwnd);
        // Drains what the test left in the queue before the request is reset, so that the next
        // test starts with neither.
        ProcessPendingMessages();
        ResetQuitRequest();
    }
    MessageLog log;
    HWND hwnd = 0;
    bool watchdogFired = false;
};

TEST_F(MessageLoop, QuitPostedBeforeTheLoopEndsItWhenItStarts) {
    PostQuitMessage(3);
    EXPECT_TRUE(QuitRequested());
    EXPECT_EQ(RunMessageLoop(), 3);
    EXPECT_FALSE(QuitRequested()) << "the outermost loop takes the request";
}

TEST_F(MessageLoop, PostedMessagesAreDispatchedInOrderByTheLoop) {
    ASSERT_TRUE(PostMessageA(hwnd, kTick, 1, 10));
    ASSERT_TRUE(PostMessageA(hwnd, kTick, 2, 20));
    EXPECT_TRUE(log.Of(kTick).empty()) << "posting must not deliver";
    // Posting to handle 0 succeeds but reaches no procedure. If it reached `quitter`, the loop
    // would end with 99 instead of 8.
    ASSERT_TRUE(PostMessageA(0, kTick, 99, 0)); // a thread message, for nobody
    auto quitter =
        CreateWindowExA(0, "", 0, 0, 0, 1, 1, 0, [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == kTick) PostQuitMessage(static_cast<int>(w));
            return DefWindowProcA(h, m, w, l);
        });
    // Posted last, so both ticks for `hwnd` have to be dispatched before the quit request is made.
    PostMessageA(quitter, kTick, 8, 0);
    EXPECT_EQ(RunMessageLoop(), 8);
    DestroyWindow(quitter);
    EXPECT_THAT(log.Of(kTick),
                ElementsAre(Received{hwnd, kTick, 1, 10}, Received{hwnd, kTick, 2, 20}));
}

TEST_F(MessageLoop, OtherThreadsPostToTheGuiThread) {
    // The vectors need no lock: the procedure fills them on the thread that runs the loop, even
    // though the worker does the posting. The thread ids checked at the end confirm this.
    std::vector<std::thread::id> dispatchedOn;
    std::vector<WPARAM> order;
    const HWND target = CreateWindowExA(0, "", 0, 0, 0, 1, 1, 0,
                                        [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                            if (m == kTick) {
                                                dispatchedOn.push_back(std::this_thread::get_id());
                                                order.push_back(w);
                                            }
                                            return DefWindowProcA(h, m, w, l);
                                        });
    std::thread worker([target] {
        for (WPARAM i = 0; i < 100; ++i)
            PostMessageA(target, kTick, i, 0);
        PostQuitMessage(6);
    });
    EXPECT_EQ(RunMessageLoop(), 6);
    // The worker quits right after its last post, and the request may end the loop with ticks
    // still queued. Draining the queue after the join collects the rest, so all 100 can be checked
    // for order.
    worker.join();
    ProcessPendingMessages(); // whatever the quit request overtook
    DestroyWindow(target);
    ASSERT_EQ(order.size(), 100u);
    for (WPARAM i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
    for (const auto id : dispatchedOn)
        EXPECT_EQ(id, std::this_thread::get_id());
}

// The first post succeeds because the window is still alive; the second fails because it is gone.
// The message already queued must be discarded at dispatch, not handed to the dead window's
// procedure.
TEST_F(MessageLoop, MessagePostedToAWindowDestroyedMeanwhileIsDropped) {
    const HWND doomed = CreateWindowExA(0, "", 0, 0, 0, 1, 1, 0, log.Procedure());
    ASSERT_TRUE(PostMessageA(doomed, kTick, 0, 0));
    DestroyWindow(doomed);
    EXPECT_FALSE(PostMessageA(doomed, kTick, 0, 0));
    log.Clear();
    ProcessPendingMessages();
    EXPECT_TRUE(log.All().empty());
}

// Message 1 enters the outer modal loop, whose condition posts message 2; that enters the inner
// loop, where message 3 asks to quit with 5. Both modal loops then return false, innermost first,
// and RunMessageLoop returns 5.
TEST_F(MessageLoop, QuitEndsEveryNestedModalLoopAndThenTheOuterLoop) {
    std::vector<std::string> events;
    bool kicked = false;
    const HWND host = CreateWindowExA(
        0, "", 0, 0, 0, 1, 1, 0, [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == kTick && w == 1) {
                // A modal loop inside a modal loop; the inner one posts the quit request.
                const bool outer = RunModalLoop([&] {
                    // The condition can be evaluated many times, so `kicked` makes sure message 2
                    // is posted once.
                    if (!kicked) PostMessageA(h, kTick, 2, 0);
                    kicked = true;
                    return watchdogFired;
                });
                events.push_back(outer ? "outer modal done" : "outer modal quit");
            } else if (m == kTick && w == 2) {
                PostMessageA(h, kTick, 3, 0);
                const bool inner = RunModalLoop([&] { return watchdogFired; });
                events.push_back(inner ? "inner modal done" : "inner modal quit");
            } else if (m == kTick && w == 3) {
                PostQuitMessage(5);
            }
            return DefWindowProcA(h, m, w, l);
        });
    PostMessageA(host, kTick, 1, 0);
    EXPECT_EQ(RunMessageLoop(), 5);
    DestroyWindow(host);
    EXPECT_THAT(events, ElementsAre("inner modal quit", "outer modal quit"));
    EXPECT_FALSE(QuitRequested());
}

TEST_F(MessageLoop, NestedMessageLoopLeavesTheRequestToTheOuterOne) {
    std::vector<int> results;
    const HWND host = CreateWindowExA(0, "", 0, 0, 0, 1, 1, 0,
                                      [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                          if (m == kTick) {
                                              PostQuitMessage(4);
                                              // Runs inside the procedure, below the outer
                                              // RunMessageLoop. It returns 4 but leaves the
                                              // request standing, so the results are 4, then 1 for
                                              // "still requested", then 4 from the outer loop.
                                              results.push_back(RunMessageLoop());
                                              results.push_back(QuitRequested() ? 1 : 0);
                                          }
                                          return DefWindowProcA(h, m, w, l);
                                      });
    PostMessageA(host, kTick, 0, 0);
    results.push_back(RunMessageLoop());
    DestroyWindow(host);
    EXPECT_THAT(results, ElementsAre(4, 1, 4));
    EXPECT_FALSE(QuitRequested());
}

// Exit code 0 is a real request and must not be mistaken for "no quit posted".
TEST_F(MessageLoop, ModalLoopEndedByQuitLeavesTheRequestForTheNextLoop) {
    PostQuitMessage(0);
    EXPECT_FALSE(RunModalLoop([&] { return watchdogFired; }));
    EXPECT_TRUE(QuitRequested());
    EXPECT_EQ(RunMessageLoop(), 0);
}

TEST_F(MessageLoop, ModalLoopEndsWhenDone) {
    bool finished = false;
    const HWND host = CreateWindowExA(0, "", 0, 0, 0, 1, 1, 0,
                                      [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                          if (m == kTick) finished = true;
                                          return DefWindowProcA(h, m, w, l);
                                      });
    PostMessageA(host, kTick, 0, 0);
    // True means the condition ended the loop. If the tick never arrived, the watchdog's quit
    // would end it with false.
    EXPECT_TRUE(RunModalLoop([&] { return finished; }));
    EXPECT_FALSE(QuitRequested());
    DestroyWindow(host);
}

TEST_F(MessageLoop, TimerPostsWmTimerUntilKilled) {
    constexpr std::uintptr_t kId = 42;
    int ticks = 0;
    const HWND timed = CreateWindowExA(0, "", 0, 0, 0, 1, 1, 0,
                                       [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                           // The count rises only for this timer's own id, and the
                                           // timer is killed from inside its own third tick.
                                           if (m == WM_TIMER && w == kId && ++ticks == 3) {
                                               KillTimer(h, kId);
                                               PostQuitMessage(0);
                                           }
                                           return DefWindowProcA(h, m, w, l);
                                       });
    EXPECT_EQ(SetTimer(timed, kId, 5), kId);
    RunMessageLoop();
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(KillTimer(timed, kId)) << "already killed";
    // Run a little longer: a killed timer stays quiet.
    bool waited = false;
    // A 30 ms timer on the other window gives the 5 ms timer time for several more ticks if it
    // were still running. `timed` does not write to the log, so the condition sees only timers of
    // `hwnd`.
    SetTimer(hwnd, 1, 30);
    RunModalLoop([&] {
        waited = !log.Of(WM_TIMER).empty();
        return waited;
    });
    KillTimer(hwnd, 1);
    EXPECT_EQ(ticks, 3);
    DestroyWindow(timed);
}

TEST_F(MessageLoop, TimersDieWithTheirWindow) {
    // SetTimer reports failure as 0. An unknown window is refused, and so is timer id 0.
    EXPECT_EQ(SetTimer(0xFFFFFF00u, 1, 5), 0u);
    EXPECT_EQ(SetTimer(hwnd, 0, 5), 0u);
    const HWND timed = CreateWindowExA(0, "", 0, 0, 0, 1, 1, 0, log.Procedure());
    SetTimer(timed, 7, 1);
    DestroyWindow(timed);
    EXPECT_FALSE(KillTimer(timed, 7));
    // Clearing removes the creation and destruction messages of `timed`, so anything logged for it
    // afterwards would be a late timer. The 20 ms wait is long enough for a 1 ms timer to show
    // itself.
    log.Clear();
    SetTimer(hwnd, 2, 20);
    RunModalLoop([&] { return !log.Of(WM_TIMER).empty(); });
    KillTimer(hwnd, 2);
    EXPECT_THAT(log.MessagesTo(timed), ElementsAre());
}

} // namespace
