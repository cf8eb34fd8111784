// What a job needs of its window while it handles a message: the handle, the lifecycle, the
// ways errors and status are told, and whether a capture runs. Every report may end the window
// or its driver: a job re-checks what it holds after one. Window thread only.
#pragma once

#include "vfw/vfw.h"
#include "vfw/window/lifecycle.h"

#include <functional>
#include <string>

namespace glimra::vfw {

using Reporter = std::function<void(int id, const std::string& text)>;

class WindowContext {
  public:
    // `hwnd` is set once the window layer has made the window; `capturing` answers as the
    // window's own check does (a capture its worker ended is finished first).
    WindowContext(const HWND& hwnd, Lifecycle& lifecycle, Reporter error, Reporter status,
                  std::function<bool()> capturing)
        : hwnd_(hwnd), lifecycle_(lifecycle), error_(std::move(error)), status_(std::move(status)),
          capturing_(std::move(capturing)) {}

    HWND Handle() const { return hwnd_; }
    Lifecycle& Life() const { return lifecycle_; }
    void Error(int id, const std::string& text) const { error_(id, text); }
    void Status(int id, const std::string& text) const { status_(id, text); }
    // The error report, for a job that takes only that.
    const Reporter& Errors() const { return error_; }
    // A capture runs or the window is gone.
    bool Capturing() const { return capturing_(); }

  private:
    const HWND& hwnd_;
    Lifecycle& lifecycle_;
    Reporter error_;
    Reporter status_;
    std::function<bool()> capturing_;
};

} // namespace glimra::vfw
