// Hooks for the tests of the layers above the capture window; the system itself sets none.
#pragma once

#include "vfw/vfw.h"

#include <functional>

namespace glimra::vfw::testing {

// What capCreateCaptureWindowA was asked for, and the window it made (0 when it failed).
struct CaptureWindowCreation {
    HWND hwnd;
    DWORD style;
    int x, y, width, height;
    HWND parent;
};
// Called as each capCreateCaptureWindowA returns; an empty function removes the hook.
void OnCaptureWindowCreated(std::function<void(const CaptureWindowCreation&)> hook);

} // namespace glimra::vfw::testing
