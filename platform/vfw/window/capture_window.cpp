#include "vfw/window/capture_window.h"

#include "vfw/window/preview_widget.h"
#include "vfw/window/records.h"
#include "vfw/window/trace.h"
#include "win/qt_bridge.h"

#include <cstring>

namespace glimra::vfw {

namespace {

// Posted to itself by a window that refused a message sent from another thread, so that the
// refusal is told on the window's thread (wParam the message). Above every capture message.
constexpr UINT kRefusedOffThread = WM_CAP_START + 0x7F00;

bool EndsACapture(UINT msg) {
    return msg == WM_CAP_STOP || msg == WM_CAP_ABORT || msg == WM_CAP_DRIVER_DISCONNECT;
}

} // namespace

HWND CaptureWindow::Create(const char* name, DWORD style, int x, int y, int width, int height,
                           HWND parent) {
    win::EnsureApplication();
    const std::shared_ptr<CaptureWindow> self(new CaptureWindow());
    auto* widget = new PreviewWidget();
    self->preview_.SetWidget(widget);
    const HWND hwnd = win::CreateWindowForWidget(
        0, name ? name : "", style, x, y, width, height, parent,
        [self](HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
            return self->Proc(h, msg, wParam, lParam);
        },
        widget);
    if (!hwnd) return 0;
    self->hwnd_ = hwnd;
    TraceCaptureWindow(hwnd);
    return hwnd;
}

LRESULT CaptureWindow::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!hwnd_) hwnd_ = hwnd; // WM_CREATE comes before CreateWindowForWidget returns
    if (!win::OnWindowThread()) return FromOtherThread(msg);
    if (msg == kRefusedOffThread) {
        const char* name = CapMessageName(static_cast<UINT>(wParam));
        ReportError(IDS_CAP_RECORDING_ERROR,
                    std::string(name ? name : "A message") +
                        " sent from the capture's worker thread was refused: from there only "
                        "WM_CAP_STOP, WM_CAP_ABORT, WM_CAP_DRIVER_DISCONNECT and DestroyWindow "
                        "are taken, and done on the window's thread.");
        return 0;
    }
    if ((msg >= WM_CAP_START && msg <= WM_CAP_END) || IsExtensionMessage(msg))
        return Dispatch(msg, wParam, lParam);
    if (msg == WM_TIMER && wParam == Preview::kTimerId) {
        Tick();
        return 0;
    }
    if (msg == WM_DESTROY) Teardown();
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT CaptureWindow::FromOtherThread(UINT msg) {
    // Only the handle is touched here: the window's thread may be ending the capture.
    if (EndsACapture(msg)) return PostMessageA(hwnd_, msg, 0, 0);
    PostMessageA(hwnd_, kRefusedOffThread, msg, 0);
    return FALSE;
}

void CaptureWindow::Teardown() {
    lifecycle_.Move(WindowEvent::Destroy);
    if (lifecycle_.CaptureHere()) { // the capture's message ends it, then releases the rest
        capture_.StopSession();
        return;
    }
    Release();
}

void CaptureWindow::Release() {
    preview_.StopTimer(hwnd_);
    capture_.StopSession();
    FinishCapture(); // a capture still running keeps every frame it took
    capture_.DropSingleFrame();
    connection_.Disconnect();
    callbacks_.Clear();
}

bool CaptureWindow::Capturing() {
    if (lifecycle_.CaptureOnWorker() && !capture_.SessionRunning()) FinishCapture();
    // A window destroyed while a handler runs takes no more commands.
    return lifecycle_.Destroyed() || lifecycle_.Capturing();
}

LRESULT CaptureWindow::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (const auto driver = connection_.Answering())
        if (const auto refusal = driver->Refusal(msg)) {
            ReportError(refusal->id, refusal->text);
            return FALSE;
        }
    switch (msg) {
    case WM_CAP_GET_CAPSTREAMPTR:
        return 0; // there is no stream object to hand out
    case WM_CAP_SET_CALLBACK_ERROR:
    case WM_CAP_SET_CALLBACK_STATUS:
    case WM_CAP_SET_CALLBACK_YIELD:
    case WM_CAP_SET_CALLBACK_FRAME:
    case WM_CAP_SET_CALLBACK_VIDEOSTREAM:
    case WM_CAP_SET_CALLBACK_WAVESTREAM:
        // A capture, streaming or single-frame, keeps the callbacks it started with.
        if (Capturing() || capture_.SingleFrameOpen()) return FALSE;
        return callbacks_.Set(msg, lParam) ? TRUE : FALSE;
    case WM_CAP_GET_USER_DATA:
        return callbacks_.UserData();
    case WM_CAP_SET_USER_DATA:
        if (Capturing()) return FALSE;
        callbacks_.SetUserData(lParam);
        return TRUE;
    case WM_CAP_DRIVER_CONNECT:
        return Connect(wParam);
    case WM_CAP_DRIVER_DISCONNECT:
        return Disconnect();
    case WM_CAP_DRIVER_GET_NAME:
    case WM_CAP_DRIVER_GET_VERSION:
        return GetDriverText(msg, wParam, lParam);
    case WM_CAP_DRIVER_GET_CAPS:
        return GetDriverCaps(wParam, lParam);
    case WM_CAP_FILE_SET_CAPTURE_FILE:
        if (Capturing() || capture_.SingleFrameOpen()) return FALSE;
        return file_.TakeName(lParam, Reporter());
    case WM_CAP_FILE_GET_CAPTURE_FILE: {
        const auto driver = connection_.Answering();
        return file_.NameOut(wParam, lParam,
                             driver ? driver->ReportedCaptureFile() : std::nullopt);
    }
    case WM_CAP_FILE_ALLOCATE:
        if (Capturing()) return FALSE;
        // A driver without frames in memory writes no file to set space aside in.
        return file_.AllocateFor(lParam, !connection_.Connected() || connection_.Feed(),
                                 Reporter());
    case WM_CAP_FILE_SAVEAS:
        if (Capturing()) return FALSE;
        return file_.CopyTo(lParam, connection_.Connected() && !connection_.Feed(), Reporter());
    case WM_CAP_FILE_SET_INFOCHUNK:
        return FALSE; // info chunks are not written into capture files
    case WM_CAP_FILE_SAVEDIB:
        return SaveDib(lParam);
    case WM_CAP_EDIT_COPY:
        return EditCopy();
    case WM_CAP_SET_AUDIOFORMAT:
        return SetAudioFormat(wParam, lParam);
    case WM_CAP_GET_AUDIOFORMAT:
        return GetAudioFormat(wParam, lParam);
    case WM_CAP_DLG_VIDEOFORMAT:
        return FormatDialog();
    case WM_CAP_DLG_VIDEOSOURCE:
        return SourceDialog();
    case WM_CAP_DLG_VIDEODISPLAY:
        return DisplayDialog();
    case WM_CAP_DLG_VIDEOCOMPRESSION:
        return CompressionDialog();
    case WM_CAP_GET_VIDEOFORMAT:
        return GetVideoFormat(wParam, lParam);
    case WM_CAP_SET_VIDEOFORMAT:
        return SetVideoFormat(wParam, lParam);
    case WM_CAP_SET_PREVIEW:
        if (!connection_.Connected()) return FALSE;
        preview_.SetPreview(wParam != 0);
        return TRUE;
    case WM_CAP_SET_OVERLAY:
        if (!connection_.Connected()) return FALSE;
        // A device without overlay refuses it.
        if (wParam && !connection_.Driver().OverlayInUse()) return FALSE;
        preview_.SetOverlay(wParam != 0);
        return TRUE;
    case WM_CAP_SET_PREVIEWRATE:
        if (!connection_.Connected()) return FALSE;
        preview_.SetRate(hwnd_, wParam);
        return TRUE;
    case WM_CAP_SET_SCALE:
        preview_.SetScale(wParam != 0);
        if (frames_.Buffer()) ShowFrame(*frames_.Buffer()); // at the size the new setting paints
        return TRUE;
    case WM_CAP_GET_STATUS:
        return GetStatus(wParam, lParam);
    case WM_CAP_SET_SCROLL: {
        if (!lParam) return FALSE;
        POINT scroll;
        std::memcpy(&scroll, reinterpret_cast<const void*>(lParam), sizeof scroll);
        preview_.SetScroll(scroll);
        return TRUE;
    }
    case WM_CAP_GRAB_FRAME:
        return GrabFrame(true);
    case WM_CAP_GRAB_FRAME_NOSTOP:
        return GrabFrame(false);
    case WM_CAP_SEQUENCE:
        return Sequence(true);
    case WM_CAP_SEQUENCE_NOFILE:
        return Sequence(false);
    case WM_CAP_SET_SEQUENCE_SETUP:
        if (!lParam || wParam == 0 || Capturing()) return FALSE;
        return capture_.SetupIn(wParam, lParam);
    case WM_CAP_GET_SEQUENCE_SETUP:
        return capture_.SetupOut(wParam, lParam);
    case WM_CAP_SET_MCI_DEVICE:
    case WM_CAP_GET_MCI_DEVICE:
        return FALSE; // no MCI devices (VCRs, laserdiscs) on this system
    case WM_CAP_STOP:
        return StopCapture(false);
    case WM_CAP_ABORT:
        return StopCapture(true);
    case WM_CAP_SINGLE_FRAME_OPEN:
        return SingleFrameOpen();
    case WM_CAP_SINGLE_FRAME_CLOSE:
        return SingleFrameClose();
    case WM_CAP_SINGLE_FRAME:
        return SingleFrame();
    case WM_CAP_PAL_OPEN:
    case WM_CAP_PAL_SAVE:
    case WM_CAP_PAL_PASTE:
        return FALSE; // palette files and pasted palettes are not supported
    case WM_CAP_PAL_AUTOCREATE:
        return PaletteAuto(wParam, lParam);
    case WM_CAP_PAL_MANUALCREATE:
        return PaletteManual(wParam, lParam);
    default:
        return Extension(msg, wParam, lParam);
    }
}

} // namespace glimra::vfw

HWND capCreateCaptureWindowA(const char* windowName, DWORD style, int x, int y, int width,
                             int height, HWND parent, int /*id*/) {
    return glimra::vfw::CaptureWindow::Create(windowName, style, x, y, width, height, parent);
}
