/*
 * Parses the fault items of a camera's settings and answers, per frame sequence number, which
 * faults apply. Add sorts one item at a time into the lists and fields. The const queries then
 * only read them and keep no memory of earlier calls, so the same number gets the same answer
 * until another item is added.
 */
#include "fault_schedule.h"

#include <cstdlib>

namespace fakecam {

namespace {

// A non-negative decimal number filling the whole text.
bool Number(const std::string& text, std::int64_t* value) {
    // Twelve digits keep strtoll in range, and even 999999999999 ms times 1000000 in DelayBefore
    // still fits 64 bits.
    if (text.empty() || text.size() > 12) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    *value = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

// Splits "A:B" into its numbers; `second` stays untouched when there is no colon.
bool Pair(const std::string& text, std::int64_t* first, std::int64_t* second, bool* hasSecond) {
    const auto colon = text.find(':');
    *hasSecond = colon != std::string::npos;
    if (!*hasSecond) return Number(text, first);
    return Number(text.substr(0, colon), first) && Number(text.substr(colon + 1), second);
}

} // namespace

bool FaultSchedule::Add(const std::string& item, std::string* error) {
    const auto at = item.find('@');
    // With an '@' the kind ends there and any colon belongs to the arguments: "drop@5:3" gives
    // "drop" and "5:3". Without one the first colon splits, as in "slowfirst:500".
    const std::string kind = item.substr(0, at == std::string::npos ? item.find(':') : at);
    const std::string args =
        at != std::string::npos ? item.substr(at + 1)
                                : (item.find(':') == std::string::npos ? "" : item.substr(item.find(':') + 1));
    std::int64_t a = 0, b = 0;
    bool hasB = false;
    bool ok = false;
    if (kind == "slowfirst" && at == std::string::npos) {
        ok = Number(args, &a);
        if (ok) slowFirstMs_ = a;
    } else if (at == std::string::npos) {
        ok = false;
    } else if (kind == "drop") {
        // Pair leaves this default alone when no count is given; an explicit count of 0 is
        // refused.
        b = 1;
        ok = Pair(args, &a, &b, &hasB) && b > 0;
        if (ok) drops_.push_back({a, b});
    } else if (kind == "stall") {
        ok = Pair(args, &a, &b, &hasB) && hasB;
        if (ok) stalls_.push_back({a, b});
    } else if (kind == "unplug") {
        b = -1;
        ok = Pair(args, &a, &b, &hasB);
        if (ok) {
            // A later unplug item replaces the earlier one, while drops, stalls and corrupt frames
            // add up.
            unplugAt_ = a;
            unplugBackMs_ = hasB ? b : -1;
        }
    } else if (kind == "corrupt") {
        ok = Number(args, &a);
        if (ok) corrupt_.push_back(a);
    }
    if (!ok && error)
        *error = "fault '" + item +
                 "' is not one of drop@N[:C], stall@N:MS, unplug@N[:BACK_MS], corrupt@N, slowfirst:MS";
    return ok;
}

bool FaultSchedule::Dropped(std::uint32_t sequence) const {
    for (const auto& r : drops_)
        if (sequence >= r.first && sequence < r.first + r.count) return true;
    return false;
}

bool FaultSchedule::Corrupted(std::uint32_t sequence) const {
    for (auto n : corrupt_)
        if (n == sequence) return true;
    return false;
}

std::int64_t FaultSchedule::DelayBefore(std::uint32_t sequence) const {
    // Delays for the same frame add up: slowfirst:500 with stall@0:100 gives 600 ms.
    std::int64_t ms = sequence == 0 ? slowFirstMs_ : 0;
    for (const auto& s : stalls_)
        if (s.frame == sequence) ms += s.ms;
    return ms * 1000000;
}

bool FaultSchedule::UnplugsAt(std::uint32_t sequence) const {
    return unplugAt_ >= 0 && sequence == unplugAt_;
}

} // namespace fakecam
