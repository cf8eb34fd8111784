/*
 * Paints the current frame and, over it, a shaded box of progress lines. The setters store a value
 * and request a repaint; paintEvent draws from what is stored. The box is measured when the text
 * or the size changes, not while painting.
 */
#include "vfw/window/preview_widget.h"

#include <QPaintEvent>
#include <QPainter>

namespace glimra::vfw {

namespace {
constexpr int kProgressFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
}

PreviewWidget::PreviewWidget() {
    // Qt no longer clears the background, so paintEvent must cover each pixel itself, hence its
    // black fill.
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

void PreviewWidget::SetProgress(const QString& text) {
    if (progress_ == text) return;
    // A capture changes its progress several times a second: only the lines' box is painted
    // again, not the whole frame under it.
    const QRect before = progressBox_;
    progress_ = text;
    // Measured after progress_ is set, as ProgressBox reads it; joining the old box wipes text
    // that was longer.
    progressBox_ = ProgressBox();
    update(before.united(progressBox_));
}

QFont PreviewWidget::ProgressFont() const {
    QFont f = font();
    // A tenth of the height, kept within 9 to 14 pixels: 120 gives 12, 60 gives 9, 400 gives 14.
    f.setPixelSize(std::max(9, std::min(14, height() / 10)));
    return f;
}

QRect PreviewWidget::ProgressBox() const {
    if (progress_.isEmpty()) return {};
    const QRect text = QFontMetrics(ProgressFont())
                           .boundingRect(rect().adjusted(4, 4, -4, -4), kProgressFlags, progress_);
    return text.adjusted(-3, -2, 3, 2);
}

void PreviewWidget::resizeEvent(QResizeEvent*) {
    // Both the font size and the wrapping depend on the widget's size.
    progressBox_ = ProgressBox();
}

void PreviewWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.fillRect(event->rect(), Qt::black);
    if (!image_.isNull()) {
        if (scale_)
            painter.drawImage(rect(), image_);
        else
            painter.drawImage(QPoint(0, 0), image_, QRect(scroll_, size()));
    }
    if (!progress_.isEmpty() && event->rect().intersects(progressBox_)) {
        painter.setFont(ProgressFont());
        painter.fillRect(progressBox_, QColor(0, 0, 0, 170));
        painter.setPen(Qt::white);
        // Takes off the margin ProgressBox added, so the text wraps as it was measured.
        painter.drawText(progressBox_.adjusted(3, 2, -3, -2), kProgressFlags, progress_);
    }
}

} // namespace glimra::vfw
