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

// The window's timer: WM_TIMER with this id comes at the preview rate while the preview is on,
// else four times a second at most (a capture's counts, the source's failure or return).
constexpr std::uintptr_t kPreviewTimerId = 1;

class Preview {
  public:
    Preview();
    ~Preview();
    void SetWidget(PreviewWidget* widget) { widget_ = widget; }
    PreviewWidget* Widget() const { return widget_; }

    // (Re)starts the timer of `hwnd`. The window layer owns it: it ends with the window.
    void StartTimer(HWND hwnd);
    void StopTimer(HWND hwnd);
    // The timer's period now.
    UINT TickMs() const;

    // The size frames are shown at: the window's where scaling is on, else 0 x 0 (their own).
    QSize ShownSize() const;
    // Paints `frame` (scaled to the window where scaling is on): the picture made for the
    // preview at that size where it has one, else one converted from its full-size picture.
    void Show(const SourceFrame& frame);
    void Clear();
    // A new feed or none: the next frame is new whatever its number.
    void Forget() { shownNumber_ = -1; }
    bool Shown(const SourceFrame& frame) const { return frame.number == shownNumber_; }
    // Whether the capture's counts are to be shown over the preview now: the window can be seen
    // and they were last shown half a second ago or more, or `now` is set. True takes the turn.
    bool ProgressTurn(bool now);
    // The capture's counts over the preview; an empty text removes them.
    void ShowProgress(const std::string& text);

    void SetScale(bool scale);
    // SET_SCROLL: the sender's POINT; refused without one.
    LRESULT SetScroll(LPARAM point);
    // Preview and overlay exclude each other: turning one on turns the other off. Overlay is
    // refused on a device without it (`available` false).
    void SetPreview(bool on);
    LRESULT SetOverlay(bool on, bool available);
    void Off();
    // The rate, kept between 1 ms and a minute; the timer of `hwnd` restarted at it.
    void SetRate(HWND hwnd, WPARAM ms);

    bool Previewing() const { return preview_; }
    bool Overlaying() const { return overlay_; }
    bool Scaled() const { return scale_; }
    POINT Scroll() const { return scroll_; }
    // How often a capture inside its message pumps the window: at most as often as the preview
    // rate while it previews, else four times a second.
    std::chrono::milliseconds PumpBeat() const;

  private:
    QImage ImageOf(const SourceFrame& frame, QSize target);

    // The timer restarted where its period changed.
    void Retime();

    HWND timerWindow_ = 0; // whose timer runs, 0 for none
    UINT timerMs_ = 0;     // at this period
    bool preview_ = false;
    bool overlay_ = false;
    bool scale_ = false;
    POINT scroll_{0, 0};
    UINT rateMs_ = 67;
    QPointer<PreviewWidget> widget_;
    FrameConverter converter_;
    std::int64_t shownNumber_ = -1;
    std::chrono::steady_clock::time_point progressShown_;
};

} // namespace glimra::vfw
