// What a job needs of its window while it handles a message: the handle, the lifecycle, and
// the ways errors and status are told. Every report may end the window or its driver: a job
// re-checks what it holds after one. Window thread only.
#pragma once

#include "vfw/vfw.h"
#include "vfw/window/lifecycle.h"

#include <functional>
#include <string>

namespace glimra::vfw {

using Reporter = std::function<void(int id, const std::string& text)>;

struct WindowContext {
    const HWND& hwnd; // set once the window layer has made the window
    Lifecycle& lifecycle;
    Reporter error;
    Reporter status;
};

} // namespace glimra::vfw
