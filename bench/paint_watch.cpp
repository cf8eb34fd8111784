#include "bench/paint_watch.h"

#include "bench/bench_window.h"
#include "vfw/window/preview_widget.h"

#include <QApplication>
#include <QEvent>

namespace glimra::bench {

PaintWatch::PaintWatch(std::function<void(const QImage&, long long)> painted)
    : painted_(std::move(painted)) {
    qApp->installEventFilter(this);
}

PaintWatch::~PaintWatch() {
    qApp->removeEventFilter(this);
}

bool PaintWatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Paint) return false;
    auto* preview = dynamic_cast<glimra::vfw::PreviewWidget*>(watched);
    if (!preview) return false;
    // The widget paints here, inside the paint it was sent, so that the time taken after it
    // is when the frame was on the window; a repaint of the same frame (the progress lines)
    // shows nothing new.
    watched->event(event);
    const QImage& image = preview->Image();
    if (!image.isNull() && image.cacheKey() != lastKey_) {
        lastKey_ = image.cacheKey();
        ++shown_;
        if (painted_) painted_(image, MonotonicNs());
    }
    return true;
}

} // namespace glimra::bench
