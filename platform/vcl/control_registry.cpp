// Which control a window or widget belongs to.
#include "vcl/forms.h"
#include "vcl/vcl_qt.h"
#include "win/qt_bridge.h"

#include <unordered_map>

namespace glimra::vcl {

namespace {
std::unordered_map<HWND, TWinControl*>& Windows() {
    static std::unordered_map<HWND, TWinControl*> windows;
    return windows;
}
} // namespace

TWinControl* ControlOf(HWND hwnd) {
    auto it = Windows().find(hwnd);
    return it == Windows().end() ? nullptr : it->second;
}

void RegisterControlWindow(HWND hwnd, TWinControl* control) {
    Windows()[hwnd] = control;
}

void UnregisterControlWindow(HWND hwnd) {
    Windows().erase(hwnd);
}

TWinControl* ControlOfWidget(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        HWND h = glimra::win::WindowOf(w);
        if (!h) return nullptr;
        if (TWinControl* c = ControlOf(h)) return c;
        // A window that is not a control's (a capture window): its parent may be one.
        const QWidget* frame = glimra::win::FrameWidget(h);
        w = frame ? frame : w;
    }
    return nullptr;
}

TForm* ParentForm(TControl* control) {
    for (TControl* c = control; c; c = c->Parent())
        if (auto* form = dynamic_cast<TForm*>(c)) return form;
    return nullptr;
}

} // namespace glimra::vcl
