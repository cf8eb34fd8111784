/*
 * Decides which events a capture window accepts in each state, from one table of moves. Allows
 * asks and Apply carries out, both through the same lookup, so they cannot disagree. A refused
 * event changes nothing: a capture on the worker, for instance, must end before Disconnect is
 * accepted.
 */
#include "vfw/window/lifecycle.h"

namespace glimra::vfw {

namespace {

using S = WindowState;
using E = WindowEvent;

struct Move {
    S from;
    E event;
    S to;
};

// Every move there is. A state not listed with an event refuses it.
constexpr Move kMoves[] = {
    {S::Idle, E::Connect, S::Connected},
    {S::Idle, E::Destroy, S::DestroyedWhileBusy},
    {S::Connected, E::Connect, S::Connected},
    {S::Connected, E::Disconnect, S::Idle},
    {S::Connected, E::StartHere, S::CapturingHere},
    {S::Connected, E::Destroy, S::DestroyedWhileBusy},
    {S::CapturingHere, E::MoveToWorker, S::CapturingOnWorker},
    {S::CapturingHere, E::CaptureEnded, S::Connected},
    {S::CapturingHere, E::Disconnect, S::Stopping},
    {S::CapturingHere, E::Destroy, S::DestroyedWhileBusy},
    {S::CapturingOnWorker, E::CaptureEnded, S::Connected},
    {S::CapturingOnWorker, E::Destroy, S::DestroyedWhileBusy},
    {S::Stopping, E::CaptureEnded, S::Idle}, // the disconnect asked for meanwhile
    {S::Stopping, E::Destroy, S::DestroyedWhileBusy},
    {S::DestroyedWhileBusy, E::CaptureEnded, S::DestroyedWhileBusy},
};

const Move* Find(S from, E event) {
    for (const Move& m : kMoves)
        if (m.from == from && m.event == event) return &m;
    return nullptr;
}

} // namespace

const char* Name(WindowState state) {
    switch (state) {
    case S::Idle: return "idle";
    case S::Connected: return "connected";
    case S::CapturingHere: return "capturing inside the message";
    case S::CapturingOnWorker: return "capturing on the worker";
    case S::Stopping: return "stopping";
    case S::DestroyedWhileBusy: return "destroyed while busy";
    }
    return "?";
}

bool Lifecycle::Allows(WindowEvent event) const {
    return Find(state_, event) != nullptr;
}

// Stopping already counts as not connected, though Idle is reached only with CaptureEnded.
bool Lifecycle::Connected() const {
    return state_ == S::Connected || state_ == S::CapturingHere ||
           state_ == S::CapturingOnWorker;
}

bool Lifecycle::Apply(WindowEvent event) {
    const Move* move = Find(state_, event);
    if (!move) return false;
    // Must run before state_ changes, since CaptureHere reads it. Destroy from CapturingHere or
    // Stopping stores true, so CaptureHere still holds after the move; from Connected it stores
    // false.
    if (event == E::Destroy) captureHere_ = CaptureHere();
    // DestroyedWhileBusy stays as it is on this event, so there the flag alone shows that the
    // capture is over.
    if (event == E::CaptureEnded) captureHere_ = false;
    state_ = move->to;
    return true;
}

} // namespace glimra::vfw
