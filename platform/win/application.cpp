#include "win/qt_bridge.h"

#include <QApplication>

namespace glimra::win {

void EnsureApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    // Qt keeps references to argc and argv for the application's lifetime.
    static int argc = 1;
    static char name[] = "glimra";
    static char* argv[] = {name, nullptr};
    // Lives as long as the process: at static-destruction time Qt's own statics, created
    // after it, are already gone, and destroying the application then crashes.
    static QApplication* const application = new QApplication(argc, argv);
    (void)application;
}

} // namespace glimra::win
