#include "win/qt_bridge.h"

#include <QApplication>
#include <memory>

namespace glimra::win {

void EnsureApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    // Qt keeps references to argc and argv for the application's lifetime.
    static int argc = 1;
    static char name[] = "glimra";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> application;
    application = std::make_unique<QApplication>(argc, argv);
}

} // namespace glimra::win
