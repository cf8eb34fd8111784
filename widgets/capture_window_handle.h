// The capture window of one CaptureWidget: it owns it, speaks its messages, and hands what the
// window reports to the widget. Internal to widgets/.
#pragma once

#include "vfw/capture_ext.h"
#include "vfw/vfw.h"

#include <QImage>
#include <QString>

#include <optional>
#include <string>

class QWidget;

namespace glimra {

class CaptureWidget;

class CaptureWindowHandle {
  public:
    // A capture window for `widget`, its picture a child of it; the callbacks report to it.
    explicit CaptureWindowHandle(CaptureWidget& widget);
    // Ends a capture that runs (its file is finished) and destroys the window.
    ~CaptureWindowHandle();
    CaptureWindowHandle(const CaptureWindowHandle&) = delete;
    CaptureWindowHandle& operator=(const CaptureWindowHandle&) = delete;

    bool Valid() const { return hwnd_ != 0; }
    QWidget* Picture() const { return picture_; }

    LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return hwnd_ ? SendMessageA(hwnd_, msg, wParam, lParam) : FALSE;
    }
    template <class T> LRESULT Send(UINT msg, WPARAM wParam, T* pointer) const {
        return Send(msg, wParam, reinterpret_cast<LPARAM>(pointer));
    }
    // A text message's answer (the source, the codec, the capture file); empty when it fails.
    std::string Text(UINT msg, LRESULT* result = nullptr) const;
    CAPSTATUS Status() const;
    CAPTUREPARMS Setup() const;
    bool SetSetup(const CAPTUREPARMS& setup) const;
    std::optional<BITMAPINFOHEADER> VideoFormat() const;
    // The current frame, grabbed without stopping the preview; null when there is none.
    QImage Grab() const;

  private:
    static LRESULT ErrorCallback(HWND hwnd, int id, const char* text);
    static LRESULT StatusCallback(HWND hwnd, int id, const char* text);
    static LRESULT FrameCallback(HWND hwnd, VIDEOHDR* header);
    static CaptureWidget* WidgetOf(HWND hwnd);

    CaptureWidget& widget_;
    HWND hwnd_ = 0;
    QWidget* picture_ = nullptr;
    bool closing_ = false;
};

} // namespace glimra
