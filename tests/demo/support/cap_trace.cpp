/*
 * Turns a message hook into a list of capture messages that tests can compare. The hook sees a
 * message before it is handled and again when it has returned, and only the first sight adds an
 * entry. Nested messages are therefore listed in the order they were sent.
 */
#include "demo/support/cap_trace.h"

#include <algorithm>
#include <cstring>

std::string Line(UINT msg, WPARAM wParam) {
    return std::string(CapMessageName(msg)) + "(" + std::to_string(wParam) + ")";
}

CapTrace::CapTrace() {
    hook_ = AddMessageHook([this](const HookedMessage& m) {
        if (m.msg < WM_CAP_START || m.msg > WM_CAP_END) return;
        if (m.returned) {
            if (onReturn) onReturn(m);
            return;
        }
        CapMessage c{m.hwnd, m.msg, m.wParam, m.lParam, {}, {}, {}};
        // The text is copied at once, since the sender's buffer may not outlive the message.
        if ((m.msg == WM_CAP_FILE_SET_CAPTURE_FILE || m.msg == WM_CAP_FILE_SAVEDIB ||
             m.msg == WM_CAP_FILE_SAVEAS) &&
            m.lParam)
            c.text = reinterpret_cast<const char*>(m.lParam);
        if (m.msg == WM_CAP_SET_SEQUENCE_SETUP && m.lParam) {
            CAPTUREPARMS setup{};
            // Copying the smaller of the two sizes keeps within both buffers; fields not carried
            // stay zero.
            std::memcpy(&setup, reinterpret_cast<const void*>(m.lParam),
                        std::min<std::size_t>(m.wParam, sizeof setup));
            c.setup = setup;
        }
        if (probe) c.note = probe(m);
        messages_.push_back(std::move(c));
    });
}

CapTrace::~CapTrace() {
    RemoveMessageHook(hook_);
}

std::vector<std::string> CapTrace::Lines() const {
    std::vector<std::string> lines;
    for (const CapMessage& m : messages_)
        lines.push_back(Line(m.msg, m.wParam));
    return lines;
}

std::vector<CapMessage> CapTrace::Of(UINT msg) const {
    std::vector<CapMessage> of;
    for (const CapMessage& m : messages_)
        if (m.msg == msg) of.push_back(m);
    return of;
}
