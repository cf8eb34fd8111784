/*
 * Turns posted messages and timer ticks into calls of window procedures, with Qt's event loop as
 * the queue. One QObject receives both: PostMessageA wraps a message in a custom event for it, and
 * SetTimer starts a Qt timer on it. Either way the path ends in DispatchToWindow, which looks the
 * window up only at delivery.
 */
#include "win/message_queue.h"

#include "win/message_dispatch.h"
#include "win/qt_bridge.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimerEvent>
#include <map>
#include <utility>

namespace glimra::win {
namespace {

const QEvent::Type kPostedMessage = static_cast<QEvent::Type>(QEvent::registerEventType());

struct PostedMessageEvent : QEvent {
    PostedMessageEvent(HWND h, UINT m, WPARAM w, LPARAM l)
        : QEvent(kPostedMessage), hwnd(h), msg(m), wParam(w), lParam(l) {}
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Receives posted messages and timer ticks and hands them to the windows.
class MessageQueue : public QObject {
  public:
    using QObject::QObject;

    std::uintptr_t StartTimer(HWND hwnd, std::uintptr_t id, UINT elapseMs) {
        if (hwnd == 0 && id == 0) id = ++lastThreadTimerId_;
        // Setting the same window and id again replaces the running timer; otherwise the old Qt
        // timer would go on ticking with no key in timers_ to stop it by.
        Stop(hwnd, id);
        // A coarse timer may come up to 5 % late: one as short as a camera's frame period
        // would miss every other frame.
        const int qtId = startTimer(static_cast<int>(std::min<UINT>(elapseMs, 0x7FFFFFFF)),
                                    Qt::PreciseTimer);
        if (qtId == 0) return 0;
        // The two maps mirror each other and must change together: this one finds the Qt timer to
        // kill, owners_ the window a tick belongs to.
        timers_[{hwnd, id}] = qtId;
        owners_[qtId] = {hwnd, id};
        return id;
    }

    bool Stop(HWND hwnd, std::uintptr_t id) {
        const auto it = timers_.find({hwnd, id});
        if (it == timers_.end()) return false;
        killTimer(it->second);
        owners_.erase(it->second);
        timers_.erase(it);
        return true;
    }

    void StopAllOf(HWND hwnd) {
        // Keys sort by window, then id, so a window's timers are adjacent: with {7,1}, {7,5} and
        // {8,1}, stopping window 7 erases two and halts at {8,1}.
        for (auto it = timers_.lower_bound({hwnd, 0});
             it != timers_.end() && it->first.first == hwnd;) {
            killTimer(it->second);
            owners_.erase(it->second);
            it = timers_.erase(it);
        }
    }

  protected:
    bool event(QEvent* event) override {
        if (event->type() == kPostedMessage) {
            const auto* posted = static_cast<PostedMessageEvent*>(event);
            DispatchToWindow(posted->hwnd, posted->msg, posted->wParam, posted->lParam);
            return true;
        }
        return QObject::event(event);
    }

    void timerEvent(QTimerEvent* event) override {
        const auto it = owners_.find(event->timerId());
        if (it == owners_.end()) return;
        // Copied out of the map, since the procedure may stop this timer and so erase the entry
        // while it runs.
        const auto [hwnd, id] = it->second;
        DispatchToWindow(hwnd, WM_TIMER, id, 0);
    }

  private:
    std::map<std::pair<HWND, std::uintptr_t>, int> timers_;
    std::map<int, std::pair<HWND, std::uintptr_t>> owners_;
    std::uintptr_t lastThreadTimerId_ = 0;
};

// Owned by the application object, so that its timers end with the event loop they run on.
MessageQueue& Queue() {
    // Goes null when the application deletes the queue, so a later call makes a new one instead of
    // using a dangling pointer.
    static QPointer<MessageQueue> queue;
    if (!queue) {
        EnsureApplication();
        queue = new MessageQueue(QCoreApplication::instance());
    }
    return *queue;
}

} // namespace

void EnsureMessageQueue() {
    Queue();
}

void KillTimersOf(HWND hwnd) {
    if (QCoreApplication::instance()) Queue().StopAllOf(hwnd);
}

void WakeMessageLoop() {
    // A loop blocked waiting for events would not notice a quit flag set from another thread until
    // something woke it.
    if (QCoreApplication* app = QCoreApplication::instance())
        if (auto* dispatcher = QAbstractEventDispatcher::instance(app->thread()))
            dispatcher->wakeUp();
}

} // namespace glimra::win

using namespace glimra::win;

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd != 0 && !IsLiveWindow(hwnd)) return FALSE;
    QCoreApplication::postEvent(&Queue(), new PostedMessageEvent(hwnd, msg, wParam, lParam));
    return TRUE;
}

std::uintptr_t SetTimer(HWND hwnd, std::uintptr_t id, UINT elapseMs, void*) {
    // A window's timer is named by its id, so 0 (the failure result) cannot name one.
    if (hwnd != 0 && (!IsWindow(hwnd) || id == 0)) return 0;
    return Queue().StartTimer(hwnd, id, elapseMs);
}

BOOL KillTimer(HWND hwnd, std::uintptr_t id) {
    return Queue().Stop(hwnd, id) ? TRUE : FALSE;
}
