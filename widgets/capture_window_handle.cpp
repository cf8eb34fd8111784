#include "capture_window_handle.h"

#include "glimra/capture_widget.h"
#include "vfw/capture_ext.h"
#include "vfw/capture_window_widget.h"

#include <QMetaObject>
#include <QPointer>

#include <cstring>
#include <vector>

namespace glimra {

namespace {

// The frame the frame callback was handed during a grab; one grab at a time (GUI thread).
QImage* gGrabbed = nullptr;

// Room for the longest setting or file name the window takes.
constexpr std::size_t kTextSize = 4097;

} // namespace

CaptureWindowHandle::CaptureWindowHandle(CaptureWidget& widget) : widget_(widget) {
    // Without a parent window, so that its picture can live in the host's widget tree.
    hwnd_ = capCreateCaptureWindowA("Glimra capture widget", 0, 0, 0, 160, 120, 0, 0);
    if (!hwnd_) return;
    picture_ = CaptureWindowWidget(hwnd_);
    if (picture_) picture_->setParent(&widget);
    ShowWindow(hwnd_, SW_SHOW);
    Send(WM_CAP_SET_USER_DATA, 0, reinterpret_cast<LPARAM>(this));
    Send(WM_CAP_SET_CALLBACK_ERROR, 0, reinterpret_cast<LPARAM>(&ErrorCallback));
    Send(WM_CAP_SET_CALLBACK_STATUS, 0, reinterpret_cast<LPARAM>(&StatusCallback));
}

CaptureWindowHandle::~CaptureWindowHandle() {
    if (!hwnd_) return;
    // Nothing reaches the widget any more: it is going. A capture that runs keeps its
    // callbacks (the window refuses to change them) and is ended by the window's end,
    // keeping every frame taken.
    closing_ = true;
    // The window deletes its picture; until then the widget must not.
    if (picture_) picture_->setParent(nullptr);
    DestroyWindow(hwnd_);
}

CaptureWidget* CaptureWindowHandle::WidgetOf(HWND hwnd) {
    const auto* handle =
        reinterpret_cast<const CaptureWindowHandle*>(SendMessageA(hwnd, WM_CAP_GET_USER_DATA, 0, 0));
    return handle && !handle->closing_ ? &handle->widget_ : nullptr;
}

// The window reports from inside its own handlers: the widget hears of it on the next turn of
// the event loop, when the host may do anything, deleting the widget included.
LRESULT CaptureWindowHandle::ErrorCallback(HWND hwnd, int id, const char* text) {
    if (id == 0) return 0;
    QPointer<CaptureWidget> widget = WidgetOf(hwnd);
    if (!widget) return 0;
    const QString message = QString::fromUtf8(text ? text : "");
    QMetaObject::invokeMethod(
        widget, [widget, id, message] { if (widget) widget->Reported(id, message); },
        Qt::QueuedConnection);
    return 0;
}

LRESULT CaptureWindowHandle::StatusCallback(HWND hwnd, int id, const char*) {
    if (id != IDS_CAP_STAT_CAP_INIT && id != IDS_CAP_END && id != IDS_CAP_GLIMRA_SOURCE_RETURNED)
        return 0;
    QPointer<CaptureWidget> widget = WidgetOf(hwnd);
    if (!widget) return 0;
    QMetaObject::invokeMethod(
        widget,
        [widget, id] {
            if (!widget) return;
            if (id == IDS_CAP_STAT_CAP_INIT)
                widget->CaptureBegan();
            else if (id == IDS_CAP_END)
                widget->CaptureFinished();
            else
                emit widget->sourceReturned();
        },
        Qt::QueuedConnection);
    return 0;
}

LRESULT CaptureWindowHandle::FrameCallback(HWND hwnd, VIDEOHDR* header) {
    if (!gGrabbed || !header || !header->lpData) return 0;
    CAPSTATUS status{};
    SendMessageA(hwnd, WM_CAP_GET_STATUS, sizeof status, reinterpret_cast<LPARAM>(&status));
    const int width = static_cast<int>(status.uiImageWidth);
    const int height = static_cast<int>(status.uiImageHeight);
    const std::size_t stride = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
    if (width <= 0 || height <= 0 || header->dwBytesUsed < stride * height) return 0;
    // DIB rows: 24-bit BGR, bottom row first.
    QImage image(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), header->lpData + stride * (height - 1 - y),
                    std::size_t(width) * 3);
    *gGrabbed = std::move(image);
    return 0;
}

std::string CaptureWindowHandle::Text(UINT msg, LRESULT* result) const {
    std::vector<char> buffer(kTextSize);
    const LRESULT r = Send(msg, buffer.size(), buffer.data());
    if (result) *result = r;
    return r ? std::string(buffer.data()) : std::string();
}

CAPSTATUS CaptureWindowHandle::Status() const {
    CAPSTATUS status{};
    Send(WM_CAP_GET_STATUS, sizeof status, &status);
    return status;
}

CAPTUREPARMS CaptureWindowHandle::Setup() const {
    CAPTUREPARMS setup{};
    Send(WM_CAP_GET_SEQUENCE_SETUP, sizeof setup, &setup);
    return setup;
}

bool CaptureWindowHandle::SetSetup(const CAPTUREPARMS& setup) const {
    CAPTUREPARMS copy = setup;
    return Send(WM_CAP_SET_SEQUENCE_SETUP, sizeof copy, &copy) != FALSE;
}

std::optional<BITMAPINFOHEADER> CaptureWindowHandle::VideoFormat() const {
    BITMAPINFOHEADER header{};
    if (!Send(WM_CAP_GET_VIDEOFORMAT, sizeof header, &header)) return std::nullopt;
    return header;
}

QImage CaptureWindowHandle::Grab() const {
    QImage grabbed;
    if (!Send(WM_CAP_SET_CALLBACK_FRAME, 0, reinterpret_cast<LPARAM>(&FrameCallback)))
        return grabbed; // a capture runs
    gGrabbed = &grabbed;
    Send(WM_CAP_GRAB_FRAME_NOSTOP);
    gGrabbed = nullptr;
    Send(WM_CAP_SET_CALLBACK_FRAME, 0, 0);
    return grabbed;
}

} // namespace glimra
