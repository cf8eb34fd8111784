/*
 * Delivers messages to window procedures by two routes. SendMessageA calls the procedure directly,
 * with the hooks run before and after it, while DispatchToWindow serves what the event loop
 * produces: it runs no hooks but raises the dispatch depth meanwhile. Both end in
 * CallWindowProcedure.
 */
#include "win/message_dispatch.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace glimra::win {
namespace {

struct HookTable {
    // Shared ownership lets a hook remove itself: the snapshot in RunHooks keeps its function
    // alive until the call returns.
    std::vector<std::pair<int, std::shared_ptr<MessageHook>>> hooks;
    int lastId = 0;
};

HookTable& Hooks() {
    static HookTable table;
    return table;
}

// A snapshot, so that hooks may add or remove hooks while they run; one removed meanwhile
// is skipped.
void RunHooks(const HookedMessage& message) {
    HookTable& table = Hooks();
    if (table.hooks.empty()) return;
    const auto snapshot = table.hooks;
    for (const auto& [id, hook] : snapshot) {
        // With hooks 1, 2 and 3, if hook 1 removes 2 and adds 4, then 3 still runs, 2 does not,
        // and 4 waits for the next RunHooks call.
        const bool stillRegistered =
            std::any_of(table.hooks.begin(), table.hooks.end(),
                        [id = id](const auto& h) { return h.first == id; });
        if (stillRegistered) (*hook)(message);
    }
}

int dispatchDepth = 0;

} // namespace

DispatchScope::DispatchScope() {
    ++dispatchDepth;
}
DispatchScope::~DispatchScope() {
    --dispatchDepth;
}
int DispatchDepth() {
    return dispatchDepth;
}

LRESULT CallWindowProcedure(const WindowPtr& window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (window->proc) return window->proc(window->hwnd, msg, wParam, lParam);
    return DefWindowProcA(window->hwnd, msg, wParam, lParam);
}

LRESULT DispatchToWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const WindowPtr window = FindWindowRecord(hwnd);
    if (!window) return 0;
    DispatchScope scope;
    return CallWindowProcedure(window, msg, wParam, lParam);
}

} // namespace glimra::win

using namespace glimra::win;

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const WindowPtr window = FindWindowRecord(hwnd);
    if (!window) {
        RunHooks({hwnd, msg, wParam, lParam, true, 0, false});
        return 0;
    }
    RunHooks({hwnd, msg, wParam, lParam, false, 0});
    const LRESULT result = CallWindowProcedure(window, msg, wParam, lParam);
    // The procedure may have destroyed the window by now, so a hook must not take hwnd as live
    // here.
    RunHooks({hwnd, msg, wParam, lParam, true, result});
    return result;
}

int AddMessageHook(MessageHook hook) {
    if (!hook) return 0;
    HookTable& table = Hooks();
    // Counts up from 1, which leaves 0 to mean that no hook was added.
    const int id = ++table.lastId;
    table.hooks.emplace_back(id, std::make_shared<MessageHook>(std::move(hook)));
    return id;
}

void RemoveMessageHook(int id) {
    auto& hooks = Hooks().hooks;
    std::erase_if(hooks, [id](const auto& h) { return h.first == id; });
}
