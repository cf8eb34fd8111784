// Tracing of the messages sent to capture windows (GLIMRA_TRACE=FILE). Internal to platform/vfw.
#pragma once

#include "vfw/vfw.h"

#include <string>

namespace glimra::vfw {

// One line describing a message to a capture window, without a line break:
//   hwnd=396 WM_CAP_DRIVER_GET_NAME wParam=80 lParam="Bridge" result=1
// lParam is the text for messages carrying a file or driver name, the record's fields
// (name=value in layout order, only those within the wParam bytes) for record messages, and a
// number otherwise. Before the message returns (`returned` false) buffers the window fills are
// not read; after it, they are read only where `result` says they were filled.
std::string DescribeCapMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool returned,
                               LRESULT result = 0);

// Marks `hwnd` as a capture window whose messages are traced, installing the message hook on
// first use. Each message is appended to the file GLIMRA_TRACE names at that moment.
void TraceCaptureWindow(HWND hwnd);

} // namespace glimra::vfw
