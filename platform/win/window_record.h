// The state of one window and the table of live windows (internal).
#pragma once

#include "win/winapi.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

namespace glimra::win {

struct WindowRecord {
    HWND hwnd = 0;
    HWND parent = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string text;
    WindowProc proc;
    RECT outer{}; // relative to the parent's client area, or the screen
    bool captionActive = false;
    bool destroying = false;
    std::vector<HWND> children;
    QPointer<QWidget> frame;
    QPointer<QWidget> client;

    bool IsChild() const { return (style & WS_CHILD) != 0; }
    int OuterWidth() const { return outer.right - outer.left; }
    int OuterHeight() const { return outer.bottom - outer.top; }
    int ClientWidth() const;
    int ClientHeight() const;
};

// Shared so that a window destroyed inside its own procedure lives on until the call unwinds.
using WindowPtr = std::shared_ptr<WindowRecord>;

// The live window behind `hwnd`, or null.
WindowPtr FindWindowRecord(HWND hwnd);
// Whether `hwnd` is a live window; safe from any thread, and takes no reference.
bool IsLiveWindow(HWND hwnd);
// Enters a new record under a fresh handle and returns the handle.
HWND RegisterWindow(const WindowPtr& record);
void UnregisterWindow(HWND hwnd);

// Puts the window's widgets where its outer rectangle says.
void PlaceWidgets(const WindowRecord& window);

// The widget property that names the window a widget belongs to.
inline constexpr const char* kWindowProperty = "glimraWindow";

} // namespace glimra::win
