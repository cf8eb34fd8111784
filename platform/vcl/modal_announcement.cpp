/*
 * Hands a modal window to the observer through a zero-delay timer, so the call waits for an event
 * loop and is dropped if the announcement is destroyed first.
 */
#include "vcl/modal_qt.h"

#include <QObject>
#include <QTimer>

namespace glimra::vcl {

namespace {
ModalObserver& Observer() {
    static ModalObserver observer;
    return observer;
}
} // namespace

void OnModalShown(ModalObserver observer) {
    Observer() = std::move(observer);
}

struct ModalAnnouncement::State {
    ModalInfo info;
    std::shared_ptr<void> kept;
    QObject context; // ends the pending announcement with the loop
};

ModalAnnouncement::ModalAnnouncement(const ModalInfo& info) : state_(new State) {
    state_->info = info;
    if (!Observer()) return;
    State* state = state_;
    QTimer::singleShot(0, &state->context, [state] {
        // Works on a copy, so the observer may replace itself while running.
        if (auto observer = Observer()) observer(state->info, state->kept);
    });
}

ModalAnnouncement::~ModalAnnouncement() {
    delete state_;
}

} // namespace glimra::vcl
