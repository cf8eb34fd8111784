#include "vfw/window/preview.h"

#include "vfw/window/preview_widget.h"

#include <QTimer>

namespace glimra::vfw {

Preview::Preview() = default;

Preview::~Preview() {
    if (!timer_) return;
    timer_->disconnect();
    if (ticking_) // deleting a timer while its signal is being delivered is not allowed
        timer_.release()->deleteLater();
}

void Preview::StartTimer(std::function<void()> tick) {
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        // A coarse timer may come up to 5 % late, so at a preview rate as short as the frame
        // period it would miss every other frame.
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_.get(), &QTimer::timeout, std::move(tick));
    }
    timer_->start(static_cast<int>(rateMs));
}

void Preview::StopTimer() {
    if (timer_) timer_->stop();
}

void Preview::Show(const SourceFrame& frame) {
    shownNumber_ = frame.number;
    if (!widget_) return;
    // Scaled to the window in the conversion itself: a large frame is never converted whole
    // only to be shrunk when painted.
    const QSize target = scale ? widget_->size() : QSize();
    widget_->SetImage(converter_.ToImage(*frame.frame, target));
}

void Preview::Clear() {
    shownNumber_ = -1;
    if (widget_) widget_->SetImage(QImage());
}

void Preview::ShowProgress(const std::string& text, bool now) {
    if (!widget_) return;
    if (text.empty()) {
        widget_->SetProgress(QString());
        return;
    }
    // Laying out the lines costs more than a frame: twice a second is enough to read.
    const auto at = std::chrono::steady_clock::now();
    if (!now && at - progressShown_ < std::chrono::milliseconds(500)) return;
    progressShown_ = at;
    widget_->SetProgress(QString::fromStdString(text));
}

void Preview::SetScale(bool on) {
    scale = on;
    if (widget_) widget_->SetScale(on);
}

void Preview::SetScroll(POINT to) {
    scroll = to;
    if (widget_) widget_->SetScroll(QPoint(to.x, to.y));
}

} // namespace glimra::vfw
