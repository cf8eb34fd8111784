// What each capCreateCaptureWindowA was asked for, seen from the test programs: the call is
// wrapped at link time (see tests/support/CMakeLists.txt), the product knows nothing of it.
#pragma once

#include "vfw/vfw.h"

#include <functional>

namespace glimra::test {

// What capCreateCaptureWindowA was asked for, and the window it made (0 when it failed).
struct CaptureWindowCreation {
    HWND hwnd;
    DWORD style;
    int x, y, width, height;
    HWND parent;
};
// Called as each capCreateCaptureWindowA returns; an empty function removes the hook.
void OnCaptureWindowCreated(std::function<void(const CaptureWindowCreation&)> hook);

} // namespace glimra::test
