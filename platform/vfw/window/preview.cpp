#include "vfw/window/preview.h"

#include "vfw/window/preview_widget.h"

#include "win/winapi.h"

#include <algorithm>
#include <cstring>

namespace glimra::vfw {

Preview::Preview() = default;

Preview::~Preview() = default;

namespace {

// Without a preview the timer only looks at the capture's counts and the source's state, and a
// capture inside its message pumps the window as often: its progress lines change twice a second
// at most, and a key that ends it is still taken within a quarter second.
constexpr UINT kIdleTickMs = 250;

} // namespace

UINT Preview::TickMs() const {
    return preview_ ? rateMs_ : std::max(rateMs_, kIdleTickMs);
}

void Preview::StartTimer(HWND hwnd) {
    timerWindow_ = hwnd;
    timerMs_ = TickMs();
    SetTimer(hwnd, kPreviewTimerId, timerMs_);
}

void Preview::StopTimer(HWND hwnd) {
    KillTimer(hwnd, kPreviewTimerId);
    if (hwnd == timerWindow_) timerWindow_ = 0;
}

void Preview::Retime() {
    if (timerWindow_ && TickMs() != timerMs_) StartTimer(timerWindow_);
}

void Preview::SetPreview(bool on) {
    preview_ = on;
    if (on) {
        overlay_ = false;
        Forget();
    }
    Retime();
}

LRESULT Preview::SetOverlay(bool on, bool available) {
    if (on && !available) return FALSE;
    overlay_ = on;
    if (on) preview_ = false;
    Retime();
    return TRUE;
}

void Preview::Off() {
    preview_ = overlay_ = false;
    Retime();
}

void Preview::SetRate(HWND hwnd, WPARAM ms) {
    rateMs_ = static_cast<UINT>(std::clamp<WPARAM>(ms, 1, 60000));
    StartTimer(hwnd);
}

std::chrono::milliseconds Preview::PumpBeat() const {
    return std::chrono::milliseconds(preview_ ? std::min<UINT>(rateMs_, 100) : kIdleTickMs);
}

QSize Preview::ShownSize() const {
    return scale_ && widget_ ? widget_->size() : QSize(0, 0);
}

namespace {

QSize SizeOf(const AVFrame& f) {
    return QSize(f.width, f.height);
}

// The picture as an image without a copy: the image keeps it for as long as it lives.
QImage Wrapped(const std::shared_ptr<const AVFrame>& picture) {
    const AVFrame& f = *picture;
    if (f.width <= 0 || f.height <= 0 || !f.data[0] || f.linesize[0] < f.width * 4) return {};
    auto* kept = new std::shared_ptr<const AVFrame>(picture);
    return QImage(
        f.data[0], f.width, f.height, f.linesize[0], QImage::Format_RGB32,
        [](void* held) { delete static_cast<std::shared_ptr<const AVFrame>*>(held); }, kept);
}

} // namespace

QImage Preview::ImageOf(const SourceFrame& frame, QSize target) {
    const AVFrame* own = frame.frame.get();
    const AVFrame* shown = frame.shown.get();
    if (target.isEmpty()) target = own ? SizeOf(*own) : shown ? SizeOf(*shown) : QSize();
    if (shown && SizeOf(*shown) == target && shown->format == AV_PIX_FMT_RGB32)
        return Wrapped(frame.shown);
    // Scaled to the window in the conversion itself: a large frame is never converted whole
    // only to be shrunk when painted. In the painter's own pixel layout, so that painting is
    // a copy.
    if (own) return converter_.ToImage(*own, target, QImage::Format_RGB32);
    if (shown) return converter_.ToImage(*shown, target, QImage::Format_RGB32);
    return {};
}

void Preview::Show(const SourceFrame& frame) {
    shownNumber_ = frame.number;
    if (!widget_) return;
    widget_->SetImage(ImageOf(frame, scale_ ? widget_->size() : QSize()));
}

void Preview::Clear() {
    shownNumber_ = -1;
    if (widget_) widget_->SetImage(QImage());
}

bool Preview::ProgressTurn(bool now) {
    // Nobody sees the counts: neither made into text nor laid out.
    if (!widget_ || !widget_->Seen()) return false;
    // Twice a second is enough to read, and keeps the lines' repaints rare.
    const auto at = std::chrono::steady_clock::now();
    if (!now && at - progressShown_ < std::chrono::milliseconds(500)) return false;
    progressShown_ = at;
    return true;
}

void Preview::ShowProgress(const std::string& text) {
    if (widget_) widget_->SetProgress(QString::fromStdString(text));
}

void Preview::SetScale(bool on) {
    scale_ = on;
    if (widget_) widget_->SetScale(on);
}

LRESULT Preview::SetScroll(LPARAM point) {
    if (!point) return FALSE;
    std::memcpy(&scroll_, reinterpret_cast<const void*>(point), sizeof scroll_);
    if (widget_) widget_->SetScroll(QPoint(scroll_.x, scroll_.y));
    return TRUE;
}

} // namespace glimra::vfw
