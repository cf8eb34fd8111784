// Records the messages window procedures receive, for tests.
#pragma once

#include "win/winapi.h"

#include <functional>
#include <vector>

namespace glimra::win::testing {

struct Received {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Received&) const = default;
};

class MessageLog {
  public:
    // A procedure that records each message, lets `reaction` act on it, then defers to
    // DefWindowProcA.
    WindowProc Procedure(std::function<void(HWND, UINT, WPARAM, LPARAM)> reaction = {});
    // The messages of one kind, in arrival order.
    std::vector<Received> Of(UINT msg) const;
    std::vector<UINT> MessagesTo(HWND hwnd) const;
    void Clear() { received_.clear(); }
    const std::vector<Received>& All() const { return received_; }

  private:
    std::vector<Received> received_;
};

inline LPARAM SizeParam(int width, int height) {
    return static_cast<LPARAM>(static_cast<DWORD>(width) | (static_cast<DWORD>(height) << 16));
}

// Destroys the window at the end of a scope.
class WindowGuard {
  public:
    explicit WindowGuard(HWND hwnd) : hwnd_(hwnd) {}
    ~WindowGuard() { DestroyWindow(hwnd_); }
    WindowGuard(const WindowGuard&) = delete;
    WindowGuard& operator=(const WindowGuard&) = delete;
    HWND get() const { return hwnd_; }
    operator HWND() const { return hwnd_; }

  private:
    HWND hwnd_;
};

} // namespace glimra::win::testing
