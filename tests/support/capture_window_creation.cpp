#include "support/capture_window_creation.h"

// The linker sends the programs' calls of capCreateCaptureWindowA (by its C++ name) here, and
// the __real_ name to the product's own.
#define GLIMRA_CREATE_NAME _Z23capCreateCaptureWindowAPKcjiiiiji
#define GLIMRA_JOIN(a, b) a##b
#define GLIMRA_NAMED(prefix, name) GLIMRA_JOIN(prefix, name)

namespace glimra::test {
namespace {
std::function<void(const CaptureWindowCreation&)>& Hook() {
    static std::function<void(const CaptureWindowCreation&)> hook;
    return hook;
}
} // namespace

void OnCaptureWindowCreated(std::function<void(const CaptureWindowCreation&)> hook) {
    Hook() = std::move(hook);
}
} // namespace glimra::test

extern "C" HWND GLIMRA_NAMED(__real_, GLIMRA_CREATE_NAME)(const char*, DWORD, int, int, int, int,
                                                          HWND, int);

extern "C" HWND GLIMRA_NAMED(__wrap_, GLIMRA_CREATE_NAME)(const char* name, DWORD style, int x,
                                                          int y, int width, int height,
                                                          HWND parent, int id) {
    const HWND hwnd =
        GLIMRA_NAMED(__real_, GLIMRA_CREATE_NAME)(name, style, x, y, width, height, parent, id);
    if (const auto& hook = glimra::test::Hook()) hook({hwnd, style, x, y, width, height, parent});
    return hwnd;
}
