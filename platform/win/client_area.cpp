#include "win/client_area.h"

#include "win/input_translation.h"
#include "win/message_dispatch.h"
#include "win/qt_bridge.h"
#include "win/window_record.h"

#include <QPainter>

namespace glimra::win {
namespace {

QPainter* currentPainter = nullptr;

} // namespace

QPainter* CurrentPainter() {
    return currentPainter;
}

ClientArea::ClientArea(HWND hwnd) : hwnd_(hwnd) {
    setProperty(kWindowProperty, QVariant::fromValue<uint>(hwnd));
    setAutoFillBackground(true);
    setFocusPolicy(Qt::ClickFocus);
}

bool ClientArea::event(QEvent* event) {
    {
        DispatchScope scope;
        if (ForwardEventToWindow(hwnd_, this, event)) return true;
    }
    return QWidget::event(event);
}

void ClientArea::paintEvent(QPaintEvent*) {
    if (!FindWindowRecord(hwnd_)) return;
    QPainter painter(this);
    QPainter* const outer = currentPainter; // paint events can nest through repaint()
    currentPainter = &painter;
    DispatchToWindow(hwnd_, WM_PAINT, 0, 0);
    currentPainter = outer;
}

} // namespace glimra::win
