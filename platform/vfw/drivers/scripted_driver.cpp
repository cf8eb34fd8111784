/*
 * Keeps one process-wide shared driver behind a mutex; a caller's copy stays valid after another
 * driver replaces it.
 */
#include "vfw/drivers/scripted_state.h"

#include <mutex>

namespace glimra::vfw {

namespace {
std::mutex gMutex;
std::shared_ptr<ScriptedDriver> gDriver;
} // namespace

void UseScriptedDriver(std::shared_ptr<ScriptedDriver> driver) {
    std::lock_guard lock(gMutex);
    gDriver = std::move(driver);
}

std::shared_ptr<ScriptedDriver> CurrentScriptedDriver() {
    std::lock_guard lock(gMutex);
    return gDriver;
}

} // namespace glimra::vfw
