// The capture window's states: which paths through them there are, and which are refused.
#include "vfw/window/lifecycle.h"

#include <gtest/gtest.h>

#include <vector>

using namespace glimra::vfw;
using E = WindowEvent;
using S = WindowState;

namespace {

// Feeds sequences of events to a fresh Lifecycle, with no window or driver involved, and checks
// which are taken and where they lead. Apply returns true when an event moved the state and false
// when it was refused, so a Path lists one expected answer per event plus the state at the end.
// The second test goes through the states by accepted events only and asks each final one whether
// a capture runs and whether the window is destroyed.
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
    // A row with fewer answers than events would make the loop read past the end of taken.
    ASSERT_EQ(path.events.size(), path.taken.size());
    for (std::size_t i = 0; i < path.events.size(); ++i)
        EXPECT_EQ(life.Apply(path.events[i]), path.taken[i]) << path.what << ", event " << i;
    EXPECT_EQ(life.State(), path.end) << path.what << ": " << Name(life.State());
    EXPECT_EQ(life.CaptureHere(), path.captureHere) << path.what;
}

// The two kinds of capture treat Disconnect differently. During a capture in the message it is
// taken once and remembered, so CaptureEnded leads to Idle instead of Connected. During a worker's
// capture it is refused, CaptureEnded leads back to Connected, and a new Disconnect is needed to
// reach Idle.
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
             {true, true, true, false, false}, S::DestroyedCapturingHere, true},
        Path{"destroyed while stopping", {E::Connect, E::StartHere, E::Disconnect, E::Destroy,
                                          E::CaptureEnded},
             {true, true, true, true, true}, S::DestroyedWhileBusy, false},
        Path{"destroyed twice", {E::Destroy, E::Destroy}, {true, false}, S::DestroyedWhileBusy,
             false}));

// One answer to whether a capture runs: every state says it, the same way for the status.
TEST(LifecycleStates, SayWhetherACaptureRuns) {
    struct Row {
        std::vector<E> events;
        bool capturing, destroyed;
    };
    // Destroy also depends on where the capture runs. In the message it still counts as capturing
    // until CaptureEnded; on the worker, capturing turns false with the Destroy itself.
    const Row rows[] = {
        {{}, false, false},
        {{E::Connect}, false, false},
        {{E::Connect, E::StartHere}, true, false},
        {{E::Connect, E::StartHere, E::MoveToWorker}, true, false},
        {{E::Connect, E::StartHere, E::Disconnect}, true, false},
        {{E::Connect, E::StartHere, E::Destroy}, true, true},
        {{E::Connect, E::StartHere, E::MoveToWorker, E::Destroy}, false, true},
        {{E::Connect, E::StartHere, E::Destroy, E::CaptureEnded}, false, true},
    };
    for (const Row& row : rows) {
        Lifecycle life;
        // A refused event would leave the row in a state other than the one it is about, so the
        // test stops there. The row without events checks the starting state.
        for (E e : row.events) ASSERT_TRUE(life.Apply(e));
        EXPECT_EQ(life.Capturing(), row.capturing) << Name(life.State());
        EXPECT_EQ(life.Destroyed(), row.destroyed) << Name(life.State());
    }
}

} // namespace
