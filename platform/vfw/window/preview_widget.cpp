#include "vfw/window/preview_widget.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

namespace glimra::vfw {

PreviewWidget::PreviewWidget() {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
}

void PreviewWidget::SetImage(QImage image) {
    image_ = std::move(image);
    update();
}

void PreviewWidget::SetScale(bool scale) {
    if (scale_ != scale) {
        scale_ = scale;
        update();
    }
}

void PreviewWidget::SetScroll(QPoint scroll) {
    if (scroll_ != scroll) {
        scroll_ = scroll;
        update();
    }
}

bool PreviewWidget::Seen() const {
    if (!isVisible()) return false;
    const QWidget* top = window();
    if (top->isMinimized()) return false;
    const QWindow* handle = top->windowHandle();
    return handle && handle->isExposed();
}

void PreviewWidget::SetProgress(const QString& text) {
    if (progress_ == text) return;
    progress_ = text;
    placed_ = false;
    // Unseen, the lines are laid out once painted again: the widget is only marked for it.
    if (!Seen()) {
        update();
        return;
    }
    // Only the lines' box is painted again, not the whole frame under it.
    const QRect before = progressBox_;
    PlaceProgress();
    update(before.united(progressBox_));
}

QFont PreviewWidget::ProgressFont() const {
    QFont f = font();
    f.setPixelSize(std::max(9, std::min(14, height() / 10)));
    return f;
}

void PreviewWidget::PlaceProgress() {
    placed_ = true;
    lines_.SetFont(ProgressFont());
    const QRect inside = rect().adjusted(4, 4, -4, -4);
    const QRect text = lines_.Place(progress_, inside.topLeft(), inside.width());
    progressBox_ = text.isEmpty() ? QRect() : text.adjusted(-3, -2, 3, 2);
}

void PreviewWidget::resizeEvent(QResizeEvent*) {
    placed_ = false;
}

void PreviewWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setClipRegion(event->region());
    // Where the frame lies it is copied in, at the size it was made for where it can be; only
    // the rest is painted black.
    QRect covered;
    if (!image_.isNull()) {
        if (scale_ && image_.size() != size()) {
            painter.drawImage(rect(), image_);
            covered = rect();
        } else {
            const QPoint from = scale_ ? QPoint(0, 0) : scroll_;
            const QRect part = QRect(from, size()).intersected(image_.rect());
            const QPoint at = part.topLeft() - from;
            painter.drawImage(at, image_, part);
            covered = QRect(at, part.size());
        }
    }
    for (const QRect& r : event->region().subtracted(covered))
        painter.fillRect(r, Qt::black);
    if (progress_.isEmpty()) return;
    if (!placed_) PlaceProgress();
    if (!event->rect().intersects(progressBox_)) return;
    painter.fillRect(progressBox_, QColor(0, 0, 0, 170));
    painter.setPen(Qt::white);
    lines_.Draw(painter);
}

} // namespace glimra::vfw
