// Window handles, messages and the message loop, with the classic semantics.
// Plain C++: the Qt backing lives in the implementation files only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using BOOL = std::int32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// Handles are 32-bit values, never reused within a run; 0 is no window.
using HWND = std::uint32_t;
using HPALETTE = std::uint32_t;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

constexpr WORD LOWORD(std::uintptr_t value) {
    return static_cast<WORD>(value & 0xFFFF);
}
constexpr WORD HIWORD(std::uintptr_t value) {
    return static_cast<WORD>((value >> 16) & 0xFFFF);
}
constexpr LPARAM MAKELPARAM(WORD low, WORD high) {
    return static_cast<LPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}

struct POINT {
    LONG x;
    LONG y;
};
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

// Messages.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_USER = 0x0400;

// WM_SIZE wParam.
constexpr WPARAM SIZE_RESTORED = 0;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000; // WS_BORDER | WS_DLGFRAME
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;

// Non-client metrics, in pixels.
constexpr int SM_CXFRAME_PX = 4;    // a sizing border, each side
constexpr int SM_CYCAPTION_PX = 19; // a title bar

// SetWindowPos flags.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;

// Virtual keys.
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_F1 = 0x70; // F2..F12 follow

// Mouse message wParam: the buttons and modifier keys held.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;

// A window procedure. Windows created by this layer call it for every message sent or
// dispatched to them; what it does not handle it passes to DefWindowProcA.
using WindowProc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// Creates a window. `style` decides the non-client area: WS_CAPTION gives a title bar showing
// `text`, WS_THICKFRAME a sizing border (child windows too). x, y, width and height are the
// outer rectangle, relative to the parent's client area for a child. A window without WS_CHILD
// is a top-level window. WM_CREATE (lParam 0) is sent before this returns; a procedure
// answering -1 makes creation fail. No WM_SIZE or WM_MOVE follows: creation is no change.
// Returns 0 when `parent` is given but no live window, and for WS_CHILD without a parent.
HWND CreateWindowExA(DWORD exStyle, const char* text, DWORD style, int x, int y, int width,
                     int height, HWND parent, WindowProc proc);

// Destroys the window and all its descendants: each receives WM_DESTROY (parent before
// children) and WM_NCDESTROY (children before parent). Returns FALSE for no live window.
// The windows' widgets are deleted at once when no event handler can be running, else hidden
// at once and deleted when control is back in a message loop (or ProcessPendingMessages).
// Windows live on the GUI thread: called from another thread, the destruction is carried to
// the GUI thread's message loop and TRUE returned for a live window.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);

// Calls the target's window procedure synchronously and returns its result. A message to a null,
// unknown or destroyed handle does nothing and returns 0. Message hooks see every call.
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Queues the message; the message loop dispatches it later. FALSE for no live window, except
// that hwnd 0 posts a thread message that the loop hands to nobody. PostMessageA and
// PostQuitMessage may be called from any thread once a window exists; every other function
// here belongs to the GUI thread.
BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Posts the quit request: the running message loop, and every modal loop nested in it, ends.
// Posted before any loop runs, it ends the first loop that starts.
void PostQuitMessage(int exitCode);

// The default handling: WM_NCACTIVATE draws a captioned window's title bar active (wParam 1)
// or inactive (0); WM_SETTEXT/WM_GETTEXT keep the window text; WM_CLOSE destroys the window.
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Moves and sizes a window (outer rectangle). A change of size sends WM_SIZE synchronously,
// with the new client size in lParam (width low word, height high word), also while hidden;
// a window may change its size again inside its WM_SIZE handling. A change of position sends
// WM_MOVE. Nothing is sent when nothing changes.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL ShowWindow(HWND hwnd, int cmd);
BOOL IsWindowVisible(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
// Outer rectangle relative to the parent's client area (screen for a top-level window).
BOOL GetWindowRect(HWND hwnd, RECT* rect);
// Client rectangle: left and top 0, right and bottom the client size.
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL SetWindowTextA(HWND hwnd, const char* text);
std::string GetWindowTextString(HWND hwnd);
HWND GetParent(HWND hwnd);
DWORD GetWindowStyle(HWND hwnd);
// Whether the title bar is drawn active (after WM_NCACTIVATE through DefWindowProcA).
BOOL IsCaptionActive(HWND hwnd);
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
HWND SetFocus(HWND hwnd);
HWND GetFocus();

// The size of the non-client area that `style` gives: how much larger the outer rectangle is
// than the client area, and where the client area starts inside it. Child windows: a sizing
// border (WS_THICKFRAME) is 4 px each side, else a dialog frame (WS_DLGFRAME, so also a
// WS_CAPTION alone) 3 px, else WS_BORDER 1 px; WS_CAPTION adds a 19 px title bar at the top.
// Top-level windows are decorated by the window manager: all 0.
struct NonClientMetrics {
    int left, top, right, bottom;
};
NonClientMetrics NonClientFor(DWORD style);

// Timers: WM_TIMER (wParam the id) is posted to the window every `elapseMs` milliseconds.
// Returns the id (0, failure, for no live window or id 0); hwnd 0 makes a new id.
std::uintptr_t SetTimer(HWND hwnd, std::uintptr_t id, UINT elapseMs, void* unused = nullptr);
BOOL KillTimer(HWND hwnd, std::uintptr_t id);

// The message loop. Runs until the quit request is taken and returns its exit code.
int RunMessageLoop();
// A nested (modal) loop: runs until done() returns true (checked after each event) or the quit
// request arrives. Returns false when the quit request ended it; the request then stays posted
// so that every enclosing loop ends too.
bool RunModalLoop(const std::function<bool()>& done);
// Handles the events and posted messages waiting now, then returns.
void ProcessPendingMessages();
// Whether the quit request has been posted and not yet taken by the outermost loop.
bool QuitRequested();
// Forgets a quit request that no loop took (for tests that run several loops in one process).
void ResetQuitRequest();

// Message hooks see every message sent with SendMessageA to a live window: once before the
// window procedure runs (returned false) and once after (returned true, with its result).
// That includes what this layer sends itself (WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW,
// WM_SETTEXT, WM_DESTROY, ...), but not what the loop dispatches (posted messages, timers,
// input, WM_PAINT). A message sent to no window (a null, unknown or destroyed handle) is seen
// once, with delivered false, returned true and result 0.
struct HookedMessage {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    bool returned;
    LRESULT result;
    bool delivered = true;
};
using MessageHook = std::function<void(const HookedMessage&)>;
int AddMessageHook(MessageHook hook);
void RemoveMessageHook(int id);
