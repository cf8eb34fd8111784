/*
 * Checks what message hooks observe when messages are sent to windows. Window `a` answers kOuter
 * by sending kInner to `b`, which gives the tests a nested send with known results, and the
 * fixture's hook writes each notification into `trace` beside the entries the procedures add
 * themselves. A delivered message is reported twice, before and after its procedure runs, while an
 * undeliverable one is reported once. Hooks capture local or fixture state, so they have to be
 * removed before that state goes away.
 */
#include "win/support/message_log.h"
#include "win/winapi.h"

#include <gmock/gmock.h>
#include <string>

using namespace glimra::win::testing;
using ::testing::ElementsAre;

namespace {

constexpr UINT kOuter = WM_USER + 1;
constexpr UINT kInner = WM_USER + 2;

// Numbers messages relative to WM_USER, so kInner with wParam 2 that returned 7 reads "after 2 w2
// = 7". The subtraction is unsigned and would wrap for messages below WM_USER, so the callers
// filter those out first.
std::string Describe(const HookedMessage& m) {
    return (m.returned ? "after " : "before ") + std::to_string(m.msg - WM_USER) + " w" +
           std::to_string(m.wParam) + (m.returned ? " = " + std::to_string(m.result) : "");
}

// A hook that records every message to the windows under test, as text.
class Hooks : public ::testing::Test {
  protected:
    void SetUp() override {
        // The procedure reads `b` through `this` when a message arrives, so `a` can be created
        // before `b` has a handle.
        a = CreateWindowExA(0, "a", 0, 0, 0, 10, 10, 0,
                            [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                if (m == kOuter) {
                                    trace.push_back("in a");
                                    return SendMessageA(b, kInner, w + 1, 0) + 100;
                                }
                                return DefWindowProcA(h, m, w, l);
                            });
        b = CreateWindowExA(0, "b", 0, 0, 0, 10, 10, 0,
                            [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                if (m == kInner) {
                                    trace.push_back("in b");
                                    return 7;
                                }
                                return DefWindowProcA(h, m, w, l);
                            });
        hook = AddMessageHook([this](const HookedMessage& m) {
            if (m.msg >= WM_USER) trace.push_back(Describe(m));
        });
    }
    void TearDown() override {
        RemoveMessageHook(hook);
        DestroyWindow(a);
        DestroyWindow(b);
    }

    std::vector<std::string> trace;
    HWND a = 0, b = 0;
    int hook = 0;
};

// `a` passes on wParam 1 + 1 = 2, `b` returns 7, and `a` adds 100, which gives 107. The inner pair
// has to lie completely inside the outer pair.
TEST_F(Hooks, SeeEachSentMessageBeforeAndAfterProperlyNested) {
    EXPECT_EQ(SendMessageA(a, kOuter, 1, 0), 107);
    EXPECT_THAT(trace, ElementsAre("before 1 w1", "in a", "before 2 w2", "in b", "after 2 w2 = 7",
                                   "after 1 w1 = 107"));
}

TEST_F(Hooks, ReportTargetAndParameters) {
    std::vector<HookedMessage> seen;
    const int id = AddMessageHook([&](const HookedMessage& m) {
        if (m.msg == kInner) seen.push_back(m);
    });
    SendMessageA(b, kInner, 0xABCD, static_cast<LPARAM>(0x12345678));
    RemoveMessageHook(id);
    ASSERT_EQ(seen.size(), 2u);
    for (const HookedMessage& m : seen) {
        EXPECT_EQ(m.hwnd, b);
        EXPECT_EQ(m.wParam, 0xABCDu);
        EXPECT_EQ(m.lParam, 0x12345678);
    }
    EXPECT_FALSE(seen[0].returned);
    EXPECT_TRUE(seen[1].returned);
    EXPECT_EQ(seen[1].result, 7);
}

TEST_F(Hooks, SeeSendsToNoWindowOnceAsUndelivered) {
    std::vector<HookedMessage> seen;
    const int id = AddMessageHook([&](const HookedMessage& m) {
        if (m.msg == kOuter) seen.push_back(m);
    });
    const HWND gone = CreateWindowExA(0, "gone", 0, 0, 0, 10, 10, 0, nullptr);
    DestroyWindow(gone);
    // The targets are the null handle, a number far above the issued handles, and a destroyed
    // window. Each gives one notification and the live send gives two, hence five entries.
    for (HWND target : {HWND(0), HWND(b + 100000), gone})
        EXPECT_EQ(SendMessageA(target, kOuter, 5, 6), 0);
    SendMessageA(a, kOuter, 1, 0); // and a live one, delivered
    RemoveMessageHook(id);
    ASSERT_EQ(seen.size(), 5u);
    const HWND targets[] = {0, b + 100000, gone};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(seen[i].hwnd, targets[i]);
        EXPECT_FALSE(seen[i].delivered);
        EXPECT_TRUE(seen[i].returned);
        EXPECT_EQ(seen[i].result, 0);
        EXPECT_EQ(seen[i].wParam, 5u);
        EXPECT_EQ(seen[i].lParam, 6);
    }
    EXPECT_TRUE(seen[3].delivered);
    EXPECT_FALSE(seen[3].returned);
    EXPECT_TRUE(seen[4].delivered);
    EXPECT_EQ(seen[4].result, 107);
}

TEST_F(Hooks, SeeTheMessagesTheLayerSendsItself) {
    std::vector<UINT> seen;
    const int id = AddMessageHook([&](const HookedMessage& m) {
        if (m.hwnd == b && !m.returned) seen.push_back(m.msg);
    });
    // Both position and size differ from the creation values (0, 0, 10, 10), so a move and a size
    // message are due.
    SetWindowPos(b, 0, 1, 1, 20, 20, SWP_NOZORDER);
    DestroyWindow(b);
    RemoveMessageHook(id);
    EXPECT_THAT(seen, ElementsAre(WM_MOVE, WM_SIZE, WM_DESTROY, WM_NCDESTROY));
}

TEST_F(Hooks, MayBeAddedAndRemovedWhileAHookRuns) {
    std::vector<std::string> second;
    int secondId = 0;
    int selfId = 0;
    // Adds a second hook on the first message it sees, then removes itself.
    selfId = AddMessageHook([&](const HookedMessage& m) {
        // Acts only on the "before" notification. The hook added here is not called for the
        // notification in progress, so its first entry is "after 2 w3 = 7".
        if (m.msg != kInner || m.returned) return;
        secondId = AddMessageHook([&](const HookedMessage& n) {
            if (n.msg >= WM_USER) second.push_back(Describe(n));
        });
        RemoveMessageHook(selfId);
    });
    SendMessageA(b, kInner, 3, 0);
    SendMessageA(b, kInner, 4, 0);
    RemoveMessageHook(secondId);
    SendMessageA(b, kInner, 5, 0);

    // The added hook starts with the next notification; the removed one never runs again.
    EXPECT_THAT(second, ElementsAre("after 2 w3 = 7", "before 2 w4", "after 2 w4 = 7"));
    EXPECT_THAT(trace, ElementsAre("before 2 w3", "in b", "after 2 w3 = 7", "before 2 w4", "in b",
                                   "after 2 w4 = 7", "before 2 w5", "in b", "after 2 w5 = 7"));
}

// The earlier hook runs first and removes the later one during the same notification. The count
// stays 0 only if the removal takes effect within that round and not just from the next one.
TEST_F(Hooks, HookRemovedByAnEarlierHookIsSkippedAtOnce) {
    int laterCalls = 0;
    int laterId = 0;
    const int earlier = AddMessageHook([&](const HookedMessage& m) {
        if (m.msg == kInner) RemoveMessageHook(laterId);
    });
    laterId = AddMessageHook([&](const HookedMessage&) { ++laterCalls; });
    SendMessageA(b, kInner, 0, 0);
    RemoveMessageHook(earlier);
    EXPECT_EQ(laterCalls, 0);
}

} // namespace
