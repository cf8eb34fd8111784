// The capture window's states: which paths through them there are, and which are refused.
#include "vfw/window/lifecycle.h"

#include <gtest/gtest.h>

#include <vector>

using namespace glimra::vfw;
using E = WindowEvent;
using S = WindowState;

namespace {

// Tests the window's state machine by itself, with no window or driver. Each table row lists
// events, whether Apply accepts each of them, and the state and CaptureHere answer expected at the
// end; a single parameterised test plays a row on a fresh Lifecycle. A separate test covers the
// count of handlers on the stack, which together with Gone decides when the object may end.
struct Path {
    const char* what;
    std::vector<E> events;
    std::vector<bool> taken; // each event moved the state
    S end;
    bool captureHere; // a capture still belongs to the message on the stack
};

class Lifecycles : public ::testing::TestWithParam<Path> {};

TEST_P(Lifecycles, FollowTheTable) {
    const Path& path = GetParam();
    Lifecycle life;
    // Both lists are indexed together below, so a row of uneven lengths must stop here.
    ASSERT_EQ(path.events.size(), path.taken.size());
    for (std::size_t i = 0; i < path.events.size(); ++i)
        EXPECT_EQ(life.Apply(path.events[i]), path.taken[i]) << path.what << ", event " << i;
    EXPECT_EQ(life.State(), path.end) << path.what << ": " << Name(life.State());
    EXPECT_EQ(life.CaptureHere(), path.captureHere) << path.what;
}

// Disconnecting depends on who holds the capture. While it runs in the message, the first
// Disconnect is accepted and CaptureEnded then leads to Idle; once moved to the worker, Disconnect
// is refused and has to be sent again after the end. Destroy is accepted once, after which Connect
// and StartHere are refused, but CaptureHere stays true until the running capture ends.
// DestroyedWhileBusy is also the end state of a window destroyed while idle.
INSTANTIATE_TEST_SUITE_P(
    Window, Lifecycles,
    ::testing::Values(
        Path{"a capture in the message", {E::Connect, E::StartHere, E::CaptureEnded},
             {true, true, true}, S::Connected, false},
        Path{"no capture without a driver", {E::StartHere, E::Disconnect}, {false, false},
             S::Idle, false},
        Path{"one capture at a time", {E::Connect, E::StartHere, E::StartHere, E::Connect},
             {true, true, false, false}, S::CapturingHere, true},
        Path{"a disconnect waits for the capture here",
             {E::Connect, E::StartHere, E::Disconnect, E::Disconnect, E::CaptureEnded},
             {true, true, true, false, true}, S::Idle, false},
        Path{"a capture handed to the worker",
             {E::Connect, E::StartHere, E::MoveToWorker, E::MoveToWorker, E::CaptureEnded},
             {true, true, true, false, true}, S::Connected, false},
        Path{"a disconnect from the worker's capture is refused until it ended",
             {E::Connect, E::StartHere, E::MoveToWorker, E::Disconnect, E::CaptureEnded,
              E::Disconnect},
             {true, true, true, false, true, true}, S::Idle, false},
        Path{"destroyed while capturing here: the capture still ends",
             {E::Connect, E::StartHere, E::Destroy, E::Connect, E::StartHere},
             {true, true, true, false, false}, S::DestroyedWhileBusy, true},
        Path{"destroyed while stopping", {E::Connect, E::StartHere, E::Disconnect, E::Destroy,
                                          E::CaptureEnded},
             {true, true, true, true, true}, S::DestroyedWhileBusy, false},
        Path{"destroyed twice", {E::Destroy, E::Destroy}, {true, false}, S::DestroyedWhileBusy,
             false}));

TEST(LifecycleHandlers, TheObjectEndsOnlyAfterTheOutermostHandlerOnceGone) {
    Lifecycle life;
    // Two entries stand for a handler that receives another message before it has returned.
    life.EnterHandler();
    life.EnterHandler();
    life.Apply(E::Destroy);
    life.Gone();
    // The first call brings the depth from 2 to 1 and the second to 0; only then may the object
    // end.
    EXPECT_FALSE(life.EndOfHandler()) << "a handler is still on the stack";
    EXPECT_TRUE(life.EndOfHandler());

    Lifecycle destroyedOnly; // WM_DESTROY came, WM_NCDESTROY not yet
    destroyedOnly.EnterHandler();
    destroyedOnly.Apply(E::Destroy);
    // The depth is 0, but the object must stay, because WM_NCDESTROY is still to be delivered to
    // it.
    EXPECT_FALSE(destroyedOnly.EndOfHandler());
}

} // namespace
