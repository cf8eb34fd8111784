// Records the messages that reach capture windows, as a test states them.
#pragma once

#include "vfw/vfw.h"
#include "win/winapi.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct CapMessage {
    HWND hwnd = 0;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    // The name passed by the file messages, as it stood when the message was sent.
    std::string text;
    // The sequence setup as WM_CAP_SET_SEQUENCE_SETUP carried it.
    std::optional<CAPTUREPARMS> setup;
    // What ran alongside the message, taken by the trace's probe when it was sent.
    std::string note;
};

// Installs a message hook for its lifetime; keeps each capture message once, when it is sent.
class CapTrace {
  public:
    CapTrace();
    ~CapTrace();
    CapTrace(const CapTrace&) = delete;
    CapTrace& operator=(const CapTrace&) = delete;

    const std::vector<CapMessage>& Messages() const { return messages_; }
    void Clear() { messages_.clear(); }
    // "WM_CAP_SET_PREVIEWRATE(62)" for each message: the name and wParam, in order.
    std::vector<std::string> Lines() const;
    // The messages with this id, in order.
    std::vector<CapMessage> Of(UINT msg) const;

    // Runs when each message is sent (before the capture window handles it); its result is
    // kept as the message's note.
    std::function<std::string(const HookedMessage&)> probe;
    // Runs when each message has returned.
    std::function<void(const HookedMessage&)> onReturn;

  private:
    int hook_ = 0;
    std::vector<CapMessage> messages_;
};

// "WM_CAP_SET_PREVIEWRATE(62)".
std::string Line(UINT msg, WPARAM wParam);
