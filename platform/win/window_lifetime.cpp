/*
 * Creates and destroys windows, tying each registered record to its Qt widgets and to its place in
 * the parent's child list. Both creation calls lead to CreateWindowWith, which registers the
 * record, builds the widgets, sends WM_CREATE and only then shows the window. DestroyWindow marks
 * a whole subtree, sends its messages, unregisters the records and lastly retires the widgets.
 * Window procedures run in the middle of both paths and may destroy windows themselves, so
 * creation looks its handle up again afterwards.
 */
#include "win/client_area.h"
#include "win/input_translation.h"
#include "win/message_dispatch.h"
#include "win/message_queue.h"
#include "win/non_client_frame.h"
#include "win/qt_bridge.h"
#include "win/window_record.h"

#include <QCoreApplication>
#include <algorithm>
#include <memory>

namespace glimra::win {
namespace {

bool HasNonClientArea(DWORD style) {
    const NonClientMetrics nc = NonClientFor(style);
    return nc.left || nc.top || nc.right || nc.bottom;
}

// Builds the widgets: a child window's outer widget lives in the parent's client widget; a
// top-level window's is a Qt window, owned by its owner's widget when it has one.
void BuildWidgets(WindowRecord& window, const WindowPtr& parent, std::unique_ptr<QWidget> client) {
    QWidget* parentWidget = nullptr;
    if (parent) parentWidget = window.IsChild() ? parent->client.data() : parent->frame.data();
    QWidget* frame = client.get();
    if (HasNonClientArea(window.style)) {
        frame = new NonClientFrame(window.hwnd);
        client->setParent(frame);
        client->show(); // shown whenever the frame is
    }
    const Qt::WindowFlags type = window.IsChild() ? Qt::Widget : Qt::Window;
    // This setParent replaces all window flags, so the old ones are passed back with only the type
    // bits exchanged.
    frame->setParent(parentWidget, (frame->windowFlags() & ~Qt::WindowType_Mask) | type);
    // Hidden explicitly, or Qt would show it along with its parent: ShowWindow decides.
    frame->hide();
    if (!window.IsChild()) frame->setWindowTitle(QString::fromUtf8(window.text));
    // The record's QPointers own nothing and turn null when the widget goes. From here it is
    // deleted through its Qt parent or by RetireWidgets.
    window.client = client.release();
    window.frame = frame;
    // Reads window.frame and window.client, so both must be set by now.
    PlaceWidgets(window);
}

HWND CreateWindowWith(DWORD exStyle, const char* text, DWORD style, int x, int y, int width,
                      int height, HWND parentHwnd, WindowProc proc,
                      std::unique_ptr<QWidget> content) {
    EnsureMessageQueue();
    const WindowPtr parent = FindWindowRecord(parentHwnd);
    // A nonzero parent handle must be live, and a child needs a parent. Refusing before
    // registration leaves no record to undo.
    if (parentHwnd != 0 && !parent) return 0;
    if ((style & WS_CHILD) && !parent) return 0;

    auto window = std::make_shared<WindowRecord>();
    window->parent = parentHwnd;
    // WS_VISIBLE is held back for the ShowWindow below: with the bit already set, that call would
    // see no change and return, leaving the frame hidden and WM_SHOWWINDOW unsent.
    window->style = style & ~WS_VISIBLE;
    window->exStyle = exStyle;
    window->text = text ? text : "";
    window->proc = std::move(proc);
    window->outer = {x, y, x + std::max(0, width), y + std::max(0, height)};
    const HWND hwnd = RegisterWindow(window);

    if (content) {
        // Lets WindowOf find the handle from this widget or from one nested in it.
        content->setProperty(kWindowProperty, QVariant::fromValue<uint>(hwnd));
        content->installEventFilter(new ContentInputFilter(hwnd, content.get()));
        content->setAttribute(Qt::WA_NoMousePropagation);
    } else {
        content = std::make_unique<ClientArea>(hwnd);
    }
    BuildWidgets(*window, parent, std::move(content));
    // Linked before WM_CREATE, so that a DestroyWindow called from the procedure finds the link to
    // follow or to erase.
    if (parent) parent->children.push_back(hwnd);

    // A procedure refuses its creation by answering -1. Any other answer lets it go on.
    if (SendMessageA(hwnd, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(hwnd);
        return 0;
    }
    if (!FindWindowRecord(hwnd)) return 0; // destroyed during its creation
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

// Lists a window before its children: A with children B and C, where B holds D, gives A, B, D, C.
// Children already being destroyed are left out, since an outer DestroyWindow call is dealing with
// them.
void CollectSubtree(const WindowPtr& window, std::vector<WindowPtr>& out) {
    out.push_back(window);
    for (const HWND child : window->children)
        if (WindowPtr c = FindWindowRecord(child); c && !c->destroying) CollectSubtree(c, out);
}

void DetachFromParent(const WindowRecord& window) {
    if (const WindowPtr parent = FindWindowRecord(window.parent))
        std::erase(parent->children, window.hwnd);
}

// Deleted at once when no event handler can be running; otherwise hidden now and deleted from
// the event loop, since the widget may be the one whose handler is running (a click that
// closes its window).
void RetireWidgets(const std::vector<WindowPtr>& subtree) {
    // The other frames in the subtree descend from this one through Qt's parent links, so deleting
    // it deletes them. It is null when the widget has already gone.
    QWidget* root = subtree.front()->frame;
    if (!root) return;
    if (OutsideEveryEvent()) {
        delete root;
        return;
    }
    for (const WindowPtr& w : subtree)
        if (w->frame) w->frame->hide();
    root->deleteLater();
}

} // namespace

HWND CreateWindowForWidget(DWORD exStyle, const char* text, DWORD style, int x, int y, int width,
                           int height, HWND parent, WindowProc proc, QWidget* content) {
    // Owned from the start, so that the widget is deleted when creation is refused before a window
    // takes it over.
    std::unique_ptr<QWidget> owned(content);
    if (!owned) return 0;
    EnsureApplication();
    return CreateWindowWith(exStyle, text, style, x, y, width, height, parent, std::move(proc),
                            std::move(owned));
}

QWidget* ClientWidget(HWND hwnd) {
    const WindowPtr window = FindWindowRecord(hwnd);
    return window ? window->client.data() : nullptr;
}

QWidget* FrameWidget(HWND hwnd) {
    const WindowPtr window = FindWindowRecord(hwnd);
    return window ? window->frame.data() : nullptr;
}

HWND WindowOf(const QWidget* widget) {
    for (; widget != nullptr; widget = widget->parentWidget()) {
        const QVariant value = widget->property(kWindowProperty);
        if (value.isValid()) {
            const HWND hwnd = value.toUInt();
            // The nearest widget with the property decides: if its window is gone the answer is 0,
            // and the search does not go on to an outer window.
            return FindWindowRecord(hwnd) ? hwnd : 0;
        }
    }
    return 0;
}

} // namespace glimra::win

using namespace glimra::win;

HWND CreateWindowExA(DWORD exStyle, const char* text, DWORD style, int x, int y, int width,
                     int height, HWND parent, WindowProc proc) {
    EnsureApplication();
    return CreateWindowWith(exStyle, text, style, x, y, width, height, parent, std::move(proc),
                            nullptr);
}

BOOL DestroyWindow(HWND hwnd) {
    if (!OnWindowThread()) {
        // For a caller on another thread, TRUE says only that the window was live when asked. The
        // result of the call handed over is dropped.
        if (!IsLiveWindow(hwnd)) return FALSE;
        RunOnWindowThread([hwnd] { DestroyWindow(hwnd); });
        return TRUE;
    }
    const WindowPtr root = FindWindowRecord(hwnd);
    if (!root) return FALSE;
    if (root->destroying) return TRUE; // already going, further up the stack
    std::vector<WindowPtr> subtree;
    CollectSubtree(root, subtree);
    // The whole subtree is marked before the first message, so that a handler destroying any of
    // these windows again returns early above instead of repeating the messages.
    for (const WindowPtr& w : subtree)
        w->destroying = true;

    for (const WindowPtr& w : subtree)
        SendMessageA(w->hwnd, WM_DESTROY, 0, 0);
    // WM_DESTROY went from parents to children, and WM_NCDESTROY goes the other way: A, B, D, C,
    // then C, D, B, A. Each handle can still be looked up during its own last message.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        const WindowPtr& w = *it;
        SendMessageA(w->hwnd, WM_NCDESTROY, 0, 0);
        KillTimersOf(w->hwnd);
        ForgetTrackedFocus(w->hwnd);
        UnregisterWindow(w->hwnd);
    }
    // Only the root needs this, as the other windows' parents go with them.
    DetachFromParent(*root);
    RetireWidgets(subtree);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    return FindWindowRecord(hwnd) ? TRUE : FALSE;
}
