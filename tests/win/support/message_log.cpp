/*
 * Builds procedures that append to one shared list, and answers queries with copies of the
 * matching entries. The procedures hold `this`, so a log must outlive its windows.
 */
#include "win/support/message_log.h"

namespace glimra::win::testing {

WindowProc MessageLog::Procedure(std::function<void(HWND, UINT, WPARAM, LPARAM)> reaction) {
    return [this, reaction = std::move(reaction)](HWND h, UINT m, WPARAM w, LPARAM l) {
        // Recorded before the reaction runs, so messages the reaction causes are logged after it.
        received_.push_back({h, m, w, l});
        if (reaction) reaction(h, m, w, l);
        return DefWindowProcA(h, m, w, l);
    };
}

std::vector<Received> MessageLog::Of(UINT msg) const {
    std::vector<Received> out;
    for (const Received& r : received_)
        if (r.msg == msg) out.push_back(r);
    return out;
}

std::vector<UINT> MessageLog::MessagesTo(HWND hwnd) const {
    std::vector<UINT> out;
    for (const Received& r : received_)
        if (r.hwnd == hwnd) out.push_back(r.msg);
    return out;
}

} // namespace glimra::win::testing
