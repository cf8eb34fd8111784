#include "win/window_record.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace glimra::win {
namespace {

// Locked because PostMessageA may ask from any thread; everything else runs on the GUI thread.
struct Registry {
    std::mutex mutex;
    std::unordered_map<HWND, WindowPtr> live;
    HWND lastHandle = 0;
};

// Never destroyed, like the application: a window still open at exit keeps its procedure
// (and what it holds) rather than run it after Qt's statics are gone.
Registry& TheRegistry() {
    static Registry* const registry = new Registry;
    return *registry;
}

} // namespace

int WindowRecord::ClientWidth() const {
    const NonClientMetrics nc = NonClientFor(style);
    return std::max(0, OuterWidth() - nc.left - nc.right);
}

int WindowRecord::ClientHeight() const {
    const NonClientMetrics nc = NonClientFor(style);
    return std::max(0, OuterHeight() - nc.top - nc.bottom);
}

WindowPtr FindWindowRecord(HWND hwnd) {
    if (hwnd == 0) return nullptr;
    Registry& registry = TheRegistry();
    const std::lock_guard lock(registry.mutex);
    const auto it = registry.live.find(hwnd);
    return it == registry.live.end() ? nullptr : it->second;
}

bool IsLiveWindow(HWND hwnd) {
    if (hwnd == 0) return false;
    Registry& registry = TheRegistry();
    const std::lock_guard lock(registry.mutex);
    return registry.live.contains(hwnd);
}

HWND RegisterWindow(const WindowPtr& record) {
    Registry& registry = TheRegistry();
    const std::lock_guard lock(registry.mutex);
    // Handles count up and are never handed out twice; a run exhausting 2^32 handles is not
    // a case worth more than skipping 0.
    if (++registry.lastHandle == 0) ++registry.lastHandle;
    record->hwnd = registry.lastHandle;
    registry.live.emplace(record->hwnd, record);
    return record->hwnd;
}

void UnregisterWindow(HWND hwnd) {
    Registry& registry = TheRegistry();
    WindowPtr leaving;
    {
        const std::lock_guard lock(registry.mutex);
        const auto it = registry.live.find(hwnd);
        if (it == registry.live.end()) return;
        leaving = std::move(it->second); // released outside the lock: it may run destructors
        registry.live.erase(it);
    }
}

} // namespace glimra::win
