/*
 * Looks drivers up by index under one lock. An entry in the map wins; without one, index 0 gives
 * the bridge entry, made once on first use, and other indexes give null.
 */
#include "vfw/drivers/driver_registry.h"

#include "vfw/drivers/bridge_driver.h"

#include <map>
#include <mutex>

namespace glimra::vfw {

namespace {
std::mutex gMutex;
std::map<UINT, std::shared_ptr<DriverEntry>>& Registered() {
    static std::map<UINT, std::shared_ptr<DriverEntry>> drivers;
    return drivers;
}
std::shared_ptr<DriverEntry> ProductDriver(UINT index) {
    static const std::shared_ptr<DriverEntry> bridge = std::make_shared<BridgeDriverEntry>();
    return index == 0 ? bridge : nullptr;
}
} // namespace

std::shared_ptr<DriverEntry> DriverAt(UINT index) {
    std::lock_guard lock(gMutex);
    if (auto it = Registered().find(index); it != Registered().end()) return it->second;
    return ProductDriver(index);
}

void RegisterDriver(UINT index, std::shared_ptr<DriverEntry> driver) {
    std::lock_guard lock(gMutex);
    // Erasing index 0 uncovers the bridge again, since the next lookup falls through to it.
    if (driver)
        Registered()[index] = std::move(driver);
    else
        Registered().erase(index);
}

} // namespace glimra::vfw
