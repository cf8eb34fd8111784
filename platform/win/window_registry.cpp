#include "win/window_record.h"

#include <algorithm>
#include <unordered_map>

namespace glimra::win {
namespace {

struct Registry {
    std::unordered_map<HWND, WindowPtr> live;
    HWND lastHandle = 0;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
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
    auto& live = TheRegistry().live;
    const auto it = live.find(hwnd);
    return it == live.end() ? nullptr : it->second;
}

HWND RegisterWindow(const WindowPtr& record) {
    Registry& registry = TheRegistry();
    // Handles count up and are never handed out twice; a run exhausting 2^32 handles is not
    // a case worth more than skipping 0.
    if (++registry.lastHandle == 0) ++registry.lastHandle;
    record->hwnd = registry.lastHandle;
    registry.live.emplace(record->hwnd, record);
    return record->hwnd;
}

void UnregisterWindow(HWND hwnd) {
    TheRegistry().live.erase(hwnd);
}

} // namespace glimra::win
