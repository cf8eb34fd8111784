/*
 * Decides which state the capture window goes to on each event, from a single table of moves.
 * Apply and Allows both look the pair up through Find, so asking and moving cannot disagree. Move
 * wraps Apply for events that the calling code takes to be possible. A destroyed state leads only
 * to destroyed states, so nothing connects again after Destroy.
 */
#include "vfw/window/lifecycle.h"

#include <cassert>
#include <cstdio>

namespace glimra::vfw {

namespace {

using S = WindowState;
using E = WindowEvent;

// One permitted move. Each pair of from and event stands in the table once; a second row for the
// same pair would be ignored, as Find takes the first match.
struct Step {
    S from;
    E event;
    S to;
};

// Every move there is. A state not listed with an event refuses it.
constexpr Step kMoves[] = {
    {S::Idle, E::Connect, S::Connected},
    {S::Idle, E::Destroy, S::DestroyedWhileBusy},
    {S::Connected, E::Connect, S::Connected},
    {S::Connected, E::Disconnect, S::Idle},
    {S::Connected, E::StartHere, S::CapturingHere},
    {S::Connected, E::Destroy, S::DestroyedWhileBusy},
    {S::CapturingHere, E::MoveToWorker, S::CapturingOnWorker},
    {S::CapturingHere, E::CaptureEnded, S::Connected},
    {S::CapturingHere, E::Disconnect, S::Stopping},
    {S::CapturingHere, E::Destroy, S::DestroyedCapturingHere},
    {S::CapturingOnWorker, E::CaptureEnded, S::Connected},
    {S::CapturingOnWorker, E::Destroy, S::DestroyedWhileBusy},
    {S::Stopping, E::CaptureEnded, S::Idle}, // the disconnect asked for meanwhile
    {S::Stopping, E::Destroy, S::DestroyedCapturingHere},
    {S::DestroyedCapturingHere, E::CaptureEnded, S::DestroyedWhileBusy},
    {S::DestroyedWhileBusy, E::CaptureEnded, S::DestroyedWhileBusy},
};

// The result points into the static table and stays valid; null means the event is refused. For
// example, CapturingOnWorker has no row for Disconnect, so CaptureEnded must come first.
const Step* Find(S from, E event) {
    for (const Step& m : kMoves)
        if (m.from == from && m.event == event) return &m;
    return nullptr;
}

const char* Name(WindowEvent event) {
    switch (event) {
    case E::Connect: return "connect";
    case E::Disconnect: return "disconnect";
    case E::StartHere: return "start here";
    case E::MoveToWorker: return "move to the worker";
    case E::CaptureEnded: return "capture ended";
    case E::Destroy: return "destroy";
    }
    return "?";
}

} // namespace

const char* Name(WindowState state) {
    switch (state) {
    case S::Idle: return "idle";
    case S::Connected: return "connected";
    case S::CapturingHere: return "capturing inside the message";
    case S::CapturingOnWorker: return "capturing on the worker";
    case S::Stopping: return "stopping";
    case S::DestroyedCapturingHere: return "destroyed while capturing inside the message";
    case S::DestroyedWhileBusy: return "destroyed while busy";
    }
    return "?";
}

bool Lifecycle::Allows(WindowEvent event) const {
    return Find(state_, event) != nullptr;
}

// Stopping does not count, though its capture is still unfinished: the disconnect has been
// accepted, and CaptureEnded will lead to Idle.
bool Lifecycle::Connected() const {
    return state_ == S::Connected || state_ == S::CapturingHere ||
           state_ == S::CapturingOnWorker;
}

bool Lifecycle::Apply(WindowEvent event) {
    const Step* move = Find(state_, event);
    if (!move) return false;
    state_ = move->to;
    return true;
}

void Lifecycle::Move(WindowEvent event) {
    if (Apply(event)) return;
    // A refused Apply leaves state_ unchanged, so the message names the state that lacked the
    // move. It is printed before the assert, which would end the program first.
    std::fprintf(stderr, "glimra: the capture window has no move from \"%s\" on \"%s\"\n",
                 Name(state_), Name(event));
    assert(!"a move the lifecycle table lacks");
}

} // namespace glimra::vfw
