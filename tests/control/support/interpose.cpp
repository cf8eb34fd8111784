// The control's calls of SendMessageA and capCreateCaptureWindowA pass through here (the test
// program is linked with --wrap for both), so that the trace also sees messages to no window
// and learns each capture window as it is created.
#include "support/cap_trace.h"

#include "vfw/vfw.h"

extern "C" {
LRESULT __real__Z12SendMessageAjjml(HWND, UINT, WPARAM, LPARAM);
HWND __real__Z23capCreateCaptureWindowAPKcjiiiiji(const char*, DWORD, int, int, int, int, HWND,
                                                  int);

LRESULT __wrap__Z12SendMessageAjjml(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (auto* trace = glimra::test::CapTrace::Active()) trace->Sent(hwnd, msg, wParam, lParam);
    return __real__Z12SendMessageAjjml(hwnd, msg, wParam, lParam);
}

HWND __wrap__Z23capCreateCaptureWindowAPKcjiiiiji(const char* name, DWORD style, int x, int y,
                                                  int width, int height, HWND parent, int id) {
    const HWND hwnd =
        __real__Z23capCreateCaptureWindowAPKcjiiiiji(name, style, x, y, width, height, parent, id);
    if (auto* trace = glimra::test::CapTrace::Active())
        trace->Created(hwnd, style, x, y, width, height, parent);
    return hwnd;
}
}
