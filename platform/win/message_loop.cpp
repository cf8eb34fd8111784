#include "win/message_dispatch.h"
#include "win/message_queue.h"
#include "win/qt_bridge.h"
#include "win/termination_signals.h"

#include <QCoreApplication>
#include <QEvent>
#include <atomic>

namespace {

// Atomic because PostQuitMessage may come from any thread.
struct QuitState {
    std::atomic<bool> requested = false;
    std::atomic<int> exitCode = 0;
    int loopDepth = 0;
};

QuitState quit;

// Widgets of destroyed windows wait for a point where no handler of ours is running.
void DeleteRetiredWidgets() {
    if (glimra::win::MayFlushRetiredWidgets())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void WaitAndHandleEvents() {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    DeleteRetiredWidgets();
}

class LoopLevel {
  public:
    LoopLevel() { ++quit.loopDepth; }
    ~LoopLevel() { --quit.loopDepth; }
    LoopLevel(const LoopLevel&) = delete;
    LoopLevel& operator=(const LoopLevel&) = delete;
};

} // namespace

void PostQuitMessage(int exitCode) {
    quit.exitCode = exitCode;
    quit.requested = true;
    glimra::win::WakeMessageLoop();
}

int RunMessageLoop() {
    glimra::win::EnsureApplication();
    {
        LoopLevel level;
        glimra::win::TerminationSignalsToQuit signalsQuit;
        while (!quit.requested)
            WaitAndHandleEvents();
    }
    // Only the outermost loop takes the request; enclosing loops must see it too.
    if (quit.loopDepth == 0) quit.requested = false;
    return quit.exitCode;
}

bool RunModalLoop(const std::function<bool()>& done) {
    glimra::win::EnsureApplication();
    LoopLevel level;
    for (;;) {
        if (quit.requested) return false;
        if (done && done()) return true;
        WaitAndHandleEvents();
    }
}

void ProcessPendingMessages() {
    // Without an application nothing can be pending; creating one here would need a display.
    if (!QCoreApplication::instance()) return;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    DeleteRetiredWidgets();
}

bool QuitRequested() {
    return quit.requested;
}

void ResetQuitRequest() {
    quit.requested = false;
    quit.exitCode = 0;
}
