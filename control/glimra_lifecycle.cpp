// Construction, destruction, window style, size handling and the lifecycle properties.
#include "control/glimra.h"

#include "about_box.h"
#include "capture_error_callback.h"
#include "capture_events.h"
#include "capture_state.h"
#include "vcl/forms.h"

#include <cstring>

namespace {

constexpr DWORD CaptureWindowStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
// Added up: 0x40000000 + 0x04000000 + 0x00C00000 + 0x00040000 + 0x00020000 + 0x00010000 =
// 0x44C70000, the sum checked below.
constexpr DWORD GlimraStyle =
    WS_CHILD | WS_CLIPSIBLINGS | WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
static_assert(GlimraStyle == 0x44C70000);
// The preview period of connection and EnablePreview; PreviewRate does not change it.
constexpr WPARAM FixedPreviewPeriodMs = 15;
constexpr WPARAM DriverNameSize = 80;

} // namespace

TGlimra::TGlimra(TComponent* AOwner)
    : TCustomControl(AOwner), events_(std::make_unique<CaptureEvents>(*this)) {
    OnMessage(WM_SIZE, [this](TMessage& message) { WMSizeGlimra(message); });
    OnMessage(WM_TIMER, [this](TMessage& message) {
        // A timer that is not the progress timer goes on to the default handling.
        if (!events_->Timer(message.WParam)) DefaultHandler(message);
    });
    Width(160);
    Height(120);
    PreviewRate(15);
    // Set directly, because the setter would send file messages before this control has a window.
    setDefaultFileName_ = "C:\\Capture.avi";
    previewRate_ = 15;
    captureRate_ = 15;
    palNumColors_ = 256;
    palNumFrames_ = 5;
}

TGlimra::~TGlimra() {
    // No host code runs while the control goes.
    events_.reset();
    // The driver is disconnected while the records still exist, and ReleaseRecord then clears the
    // module-wide pointers to them.
    if (connectDriver_) SendMessageA(CapWnd, WM_CAP_DRIVER_DISCONNECT, 0, 0);
    ReleaseRecord(setup_);
    ReleaseRecord(status_);
    ReleaseRecord(audioFormat_);
}

void TGlimra::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    params.Style |= GlimraStyle;
}

// With stretch_ the capture window fills the client area and scales the image. Otherwise, when
// connected, the client area takes the image size, for example 320 by 240, and scaling is off.
// With neither, the size change is left alone.
void TGlimra::WMSizeGlimra(TMessage& message) {
    if (stretch_) {
        SetWindowPos(CapWnd, 0, 0, 0, ClientWidth(), ClientHeight(), SWP_NOZORDER);
        SendMessageA(CapWnd, WM_CAP_SET_SCALE, 1, 0);
        WMSize(message);
    } else if (connectDriver_) {
        GetStatus();
        if (status_) {
            // Each change of the client size lands here again, until it is the image size.
            ClientWidth(static_cast<int>(status_->uiImageWidth));
            ClientHeight(static_cast<int>(status_->uiImageHeight));
        }
        SetWindowPos(CapWnd, 0, 0, 0, ClientWidth(), ClientHeight(), SWP_NOZORDER);
        SendMessageA(CapWnd, WM_CAP_SET_SCALE, 0, 0);
    }
}

// The client size changes can raise WM_SIZE and enter WMSizeGlimra, so the capture window already
// has its size by then. Without a status record nothing moves.
void TGlimra::FitToImageSize() {
    if (!status_) return;
    const int width = static_cast<int>(status_->uiImageWidth);
    const int height = static_cast<int>(status_->uiImageHeight);
    SetWindowPos(CapWnd, 0, 0, 0, width, height, SWP_NOZORDER);
    ClientWidth(width);
    ClientHeight(height);
}

void TGlimra::ActivateWindow(bool value) {
    if (value) {
        const HWND own = Handle();
        activateWindow_ = true;
        CapWnd = capCreateCaptureWindowA("Glimra capture window", CaptureWindowStyle, 0, 0, Width(),
                                         Height(), own, 0);
        CapWndFile.clear();
        if (messages_)
            SendMessageA(CapWnd, WM_CAP_SET_CALLBACK_ERROR, 0,
                         reinterpret_cast<LPARAM>(&CaptureErrorCallback));
        events_->Attached(CapWnd, messages_);
        DefWindowProcA(own, WM_NCACTIVATE, 1, 0);
        capWindowHandle_ = static_cast<std::int32_t>(CapWnd);
        ReleaseRecord(status_);
        status_ = NewRecord<StatusBuf>();
        CurrentStatus = status_.get();
        ReleaseRecord(setup_);
        setup_ = NewRecord<SetupBuf>();
        CurrentSetup = setup_.get();
    } else {
        activateWindow_ = false;
        events_->Detached();
        DefWindowProcA(Handle(), WM_NCACTIVATE, 0, 0);
        DestroyWindow(CapWnd);
        capWindowHandle_ = 0;
    }
}

void TGlimra::ConnectDriver(bool value) {
    if (!value || !activateWindow_) {
        connectDriver_ = false;
        SendMessageA(CapWnd, WM_CAP_DRIVER_DISCONNECT, 0, 0);
        return;
    }
    connectDriver_ = true;
    SendMessageA(CapWnd, WM_CAP_DRIVER_CONNECT, 0, 0);
    // The status comes first because FitToImageSize takes the image size from it.
    GetStatus();
    ReadDriverName();
    ReadAudioFormat();
    FitToImageSize();
    SendMessageA(CapWnd, WM_CAP_SET_PREVIEW, 1, 0);
    // The rate is a period in milliseconds: 15 asks for about 1000 / 15 = 66 frames a second.
    SendMessageA(CapWnd, WM_CAP_SET_PREVIEWRATE, FixedPreviewPeriodMs, 0);
    enablePreview_ = true;
}

void TGlimra::ReadDriverName() {
    driverNameBuffer_ = std::make_unique<TextBuffer>(DriverNameSize);
    CurrentText = driverNameBuffer_.get();
    SendMessageA(CapWnd, WM_CAP_DRIVER_GET_NAME, DriverNameSize,
                 reinterpret_cast<LPARAM>(driverNameBuffer_->bytes.get()));
    const char* text = driverNameBuffer_->bytes.get();
    // Stops at the first zero or after 80 bytes, whichever comes first.
    drivername_.assign(text, strnlen(text, driverNameBuffer_->size));
    ReleaseRecord(driverNameBuffer_);
}

void TGlimra::ReadAudioFormat() {
    ReleaseRecord(audioFormat_);
    // Zero-filled, so bits, channels and rate read 0 if the window fills nothing in.
    audioFormat_ = NewRecord<WaveFormatBuf>();
    CurrentAudio = audioFormat_.get();
    SendMessageA(CapWnd, WM_CAP_GET_AUDIOFORMAT, sizeof(WaveFormatBuf),
                 reinterpret_cast<LPARAM>(CurrentAudio));
    audioBits_ = audioFormat_->wBitsPerSample;
    audioChannels_ = audioFormat_->wf.nChannels;
    audioRate_ = static_cast<std::int32_t>(audioFormat_->wf.nSamplesPerSec);
}

void TGlimra::EnablePreview(bool value) {
    if (value && connectDriver_) {
        enablePreview_ = true;
        SendMessageA(CapWnd, WM_CAP_SET_PREVIEW, 1, 0);
        SendMessageA(CapWnd, WM_CAP_SET_PREVIEWRATE, FixedPreviewPeriodMs, 0);
    } else {
        enablePreview_ = false;
        SendMessageA(CapWnd, WM_CAP_SET_PREVIEW, 0, 0);
    }
}

void TGlimra::EnableOverLay(bool value) {
    if (!value || !connectDriver_) return;
    GetStatus();
    // Whether overlay is in use now, not whether the driver could do it.
    enableOverLay_ = status_ && status_->fOverlayWindow != 0;
    SendMessageA(CapWnd, WM_CAP_SET_OVERLAY, enableOverLay_ ? 1 : 0, 0);
}

void TGlimra::About(bool value) {
    if (!value) return;
    AboutBox = NewForm<TAboutBox>(Application);
    if (AboutBox->ShowModal() == mrOk) {
        delete AboutBox;
        AboutBox = nullptr;
    }
}

// Returned by value, so the caller's copy survives a later assignment.
TCaptureErrorEvent TGlimra::OnError() const {
    return events_->OnError();
}
// May be assigned before there is a window: the events keep the handler and register it once one
// is attached.
void TGlimra::OnError(TCaptureErrorEvent handler) {
    events_->OnError(std::move(handler));
}
TCaptureProgressEvent TGlimra::OnProgress() const {
    return events_->OnProgress();
}
// A handler assigned during a capture that began without one waits for the next capture, as the
// timer is set up only at the start.
void TGlimra::OnProgress(TCaptureProgressEvent handler) {
    events_->OnProgress(std::move(handler));
}
TCaptureEndedEvent TGlimra::OnCaptureEnded() const {
    return events_->OnCaptureEnded();
}
void TGlimra::OnCaptureEnded(TCaptureEndedEvent handler) {
    events_->OnCaptureEnded(std::move(handler));
}
