// The error callback that every capture window of the module reports to.
#pragma once

#include "win/winapi.h"

// Shows the error text with the id behind it; for a driver error asks whether to end the
// program. Returns 0.
LRESULT CaptureErrorCallback(HWND hwnd, int id, const char* text);
