#include "win/message_dispatch.h"
#include "win/qt_bridge.h"

#include <QApplication>
#include <QThread>

namespace glimra::win {
namespace {

int eventDepth = 0;

// Counts the events being delivered, so that widgets of destroyed windows can be deleted at
// once when no event handler of theirs can be running.
class Application final : public QApplication {
  public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        ++eventDepth;
        struct Leave {
            ~Leave() { --eventDepth; }
        } leave;
        return QApplication::notify(receiver, event);
    }
};

bool OwnApplication() {
    return dynamic_cast<Application*>(QCoreApplication::instance());
}

} // namespace

void EnsureApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    // Qt keeps references to argc and argv for the application's lifetime.
    static int argc = 1;
    static char name[] = "glimra";
    static char* argv[] = {name, nullptr};
    // Lives as long as the process: at static-destruction time Qt's own statics, created
    // after it, are already gone, and destroying the application then crashes.
    static Application* const application = new Application(argc, argv);
    (void)application;
}

bool OnWindowThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void RunOnWindowThread(std::function<void()> work) {
    EnsureApplication();
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work),
                              Qt::QueuedConnection);
}

bool OutsideEveryEvent() {
    return OwnApplication() && eventDepth == 0 && DispatchDepth() == 0;
}

bool MayFlushRetiredWidgets() {
    // With an application of someone else's, how deep in events we are is unknown; outside
    // our own handlers is the best guess there is.
    return OwnApplication() ? OutsideEveryEvent() : DispatchDepth() == 0;
}

} // namespace glimra::win
