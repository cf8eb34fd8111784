#include "win/client_area.h"

#include "win/input_translation.h"
#include "win/message_dispatch.h"
#include "win/qt_bridge.h"
#include "win/window_record.h"

#include <QEvent>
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
    setAttribute(Qt::WA_NoMousePropagation); // a click belongs to the window it is on
}

bool ClientArea::event(QEvent* event) {
    {
        DispatchScope scope;
        if (ForwardEventToWindow(hwnd_, this, event)) return true;
    }
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // The procedure had the key; it must not travel on to the parent window as well.
        event->accept();
        return true;
    default:
        return handled;
    }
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
