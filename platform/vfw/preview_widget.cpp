/*
 * Paints one captured frame at its own size or stretched to the widget, on black, with optional
 * progress text over it. The setters only store a value and queue a repaint with update(), so Qt
 * can merge several changes into one paint. paintEvent does all the drawing from what they stored.
 */
#include "vfw/preview_widget.h"

#include <QPainter>

namespace glimra::vfw {

PreviewWidget::PreviewWidget() {
    // Qt then skips erasing the background, so paintEvent has to cover every pixel itself; its
    // black fill does that where the image does not reach.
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
    if (progress_ != text) {
        progress_ = text;
        update();
    }
}

void PreviewWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!image_.isNull()) {
        if (scale_)
            painter.drawImage(rect(), image_);
        else
            painter.drawImage(QPoint(0, 0), image_, QRect(scroll_, size()));
    }
    if (!progress_.isEmpty()) {
        QFont font = painter.font();
        // A tenth of the height, held between 9 and 14 pixels: 60 high gives 9, 120 gives 12, 300
        // gives 14.
        font.setPixelSize(std::max(9, std::min(14, height() / 10)));
        painter.setFont(font);
        const QRect box =
            painter.boundingRect(rect().adjusted(4, 4, -4, -4),
                                 Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, progress_);
        painter.fillRect(box.adjusted(-3, -2, 3, 2), QColor(0, 0, 0, 170));
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, progress_);
    }
}

} // namespace glimra::vfw
