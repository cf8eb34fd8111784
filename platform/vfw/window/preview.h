// The preview: its settings, its timer, its conversion and the widget it paints.
// Window thread only.
#pragma once

#include "vfw/drivers/video_feed.h"
#include "vfw/engine/frame_convert.h"
#include "vfw/vfw.h"
#include "vfw/window/preview_widget.h"

#include <QPointer>

#include <chrono>
#include <cstdint>

namespace glimra::vfw {

class Preview {
  public:
    Preview();
    ~Preview();
    void SetWidget(PreviewWidget* widget) { widget_ = widget; }
    PreviewWidget* Widget() const { return widget_; }

    // The window's timer for the preview: WM_TIMER with this id comes at the preview rate.
    static constexpr std::uintptr_t kTimerId = 1;
    // (Re)starts the timer of `hwnd` at the preview rate. The window layer owns it: it ends
    // with the window.
    void StartTimer(HWND hwnd);
    void StopTimer(HWND hwnd);

    // Paints `frame` (scaled to the window where scaling is on).
    void Show(const SourceFrame& frame);
    void Clear();
    // A new feed or none: the next frame is new whatever its number.
    void Forget() { shownNumber_ = -1; }
    bool Shown(const SourceFrame& frame) const { return frame.number == shownNumber_; }
    // The capture's counts over the preview; between two calls less than half a second apart
    // only when `now` is set. An empty text removes them.
    void ShowProgress(const std::string& text, bool now);

    void SetScale(bool scale);
    void SetScroll(POINT scroll);

    bool preview = false;
    bool overlay = false;
    bool scale = false;
    POINT scroll{0, 0};
    UINT rateMs = 67;

  private:
    QPointer<PreviewWidget> widget_;
    FrameConverter converter_;
    std::int64_t shownNumber_ = -1;
    std::chrono::steady_clock::time_point progressShown_;
};

} // namespace glimra::vfw
