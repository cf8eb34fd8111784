/*
 * Runs a capture window: each message goes through Proc, which sends the WM_CAP range to Dispatch
 * and the rest to DefWindowProcA. Dispatch first applies any scripted failure, then answers the
 * message itself or passes it to the method for it. Program callbacks can send further messages or
 * destroy the window, so Proc counts its nesting and deletes the object only when the outermost
 * call ends. Teardown ends a capture and releases the driver connection before that.
 */
#include "vfw/window/capture_window.h"
#include "vfw/testing.h"

#include "vfw/window/capture_input.h"
#include "vfw/drivers/failing_feed.h"
#include "vfw/engine/frame_convert.h"
#include "vfw/window/preview_widget.h"
#include "vfw/window/records.h"
#include "vfw/drivers/scripted_state.h"
#include "vfw/window/trace.h"
#include "win/qt_bridge.h"

#include <QTimer>

#include <cstdlib>
#include <cstring>

namespace glimra::vfw {

namespace {

// The codec a capture window starts with: GLIMRA_VIDEO_CODEC names an encoder as the Compression
// dialog lists them, so a program without dialogs can choose one; an encoder that is not
// there is reported when a capture needs it.
VideoCodecChoice InitialCodec() {
    VideoCodecChoice codec;
    // An unset or empty variable leaves the default choice.
    if (const char* name = std::getenv("GLIMRA_VIDEO_CODEC"); name && *name) codec.encoder = name;
    return codec;
}

} // namespace

CaptureWindow::CaptureWindow()
    : converter_(std::make_unique<FrameConverter>()),
      previewConverter_(std::make_unique<FrameConverter>()), setup_(DefaultCaptureParms()),
      audio_(DefaultAudioFormat()) {
    codec_ = InitialCodec();
}

CaptureWindow::~CaptureWindow() {
    // Teardown normally ran at WM_DESTROY already; running it again finds little left to do, and
    // it covers an object whose window was never made.
    Teardown();
    if (timer_) {
        timer_->disconnect();
        // release() takes the timer from its owning pointer, which would otherwise delete it at
        // the end of this destructor; deleteLater() waits for the event loop.
        if (ticking_) // deleting a timer while its signal is being delivered is not allowed
            timer_.release()->deleteLater();
    }
}

HWND CaptureWindow::Create(const char* name, DWORD style, int x, int y, int width, int height,
                           HWND parent) {
    // Has to come first: a QWidget cannot be constructed without a QApplication.
    win::EnsureApplication();
    // No one else owns this object. Once the window exists, Proc deletes it after WM_NCDESTROY, so
    // the raw pointer in the handler below lasts as long as messages arrive.
    auto* self = new CaptureWindow();
    auto* widget = new PreviewWidget();
    self->widget_ = widget;
    const HWND hwnd = win::CreateWindowForWidget(
        0, name ? name : "", style, x, y, width, height, parent,
        [self](HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
            return self->Proc(h, msg, wParam, lParam);
        },
        widget);
    if (!hwnd) {
        delete self;
        return 0;
    }
    self->hwnd_ = hwnd;
    TraceCaptureWindow(hwnd);
    return hwnd;
}

LRESULT CaptureWindow::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!hwnd_) hwnd_ = hwnd; // WM_CREATE comes before CreateWindowForWidget returns
    // Counts the Proc calls now on the stack. If an error callback destroys the window during a
    // WM_CAP message, WM_NCDESTROY arrives at depth 2 and only sets destroyed_; the object goes
    // when the outer call brings the count to 0.
    ++depth_;
    LRESULT result;
    if (msg >= WM_CAP_START && msg <= WM_CAP_END) {
        result = Dispatch(msg, wParam, lParam);
    } else {
        // Done before the default handling, while the handle passed to callbacks still names a
        // window.
        if (msg == WM_DESTROY) Teardown();
        if (msg == WM_NCDESTROY) destroyed_ = true;
        result = DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    // Nothing may touch a member after this line; result is a local for that reason.
    if (--depth_ == 0 && destroyed_) delete this;
    return result;
}

// Ends whatever is running and lets go of the driver. With a capture running inside its own
// message it only asks for a stop and leaves the rest for later, since the frames below on the
// stack still use the session. Otherwise the order matters: the timer stops first so that no new
// tick begins, the capture is finished while its connection exists, and the callbacks are cleared
// last so they are still set during the earlier steps.
void CaptureWindow::Teardown() {
    if (runningHere_) { // the capture's message finishes it, then tears down
        // No null check here: runningHere_ may only be true while session_ is set.
        session_->Stop();
        pendingTeardown_ = true;
        return;
    }
    if (timer_) timer_->stop();
    if (session_) session_->Stop();
    FinishCapture(); // a capture still running keeps every frame it took
    singleFrame_.reset();
    inputFilter_.reset();
    connection_.reset();
    errorCallback_ = nullptr;
    statusCallback_ = nullptr;
    yieldCallback_ = nullptr;
    frameCallback_ = nullptr;
    videoStreamCallback_ = nullptr;
    waveStreamCallback_ = nullptr;
}

// The connected driver decides, even if it has no script; only an unconnected window falls back to
// the current scripted driver. So changing the current one does not affect a window already
// connected.
std::shared_ptr<ScriptedDriver> CaptureWindow::ScriptedFor() const {
    if (connection_) return connection_->scripted;
    return CurrentScriptedDriver();
}

// A session object counts as capturing for as long as it exists, even when the flag in counters_
// is already down.
bool CaptureWindow::Capturing() const {
    return counters_.capturing.load() || session_;
}

void CaptureWindow::ReportError(int id, const std::string& text) {
    // Set before the callback and also without one, so the error is on record either way. Status
    // messages leave it alone.
    lastError_ = static_cast<DWORD>(id);
    if (errorCallback_) errorCallback_(hwnd_, id, text.c_str());
}

void CaptureWindow::ReportStatus(int id, const std::string& text) {
    if (statusCallback_) statusCallback_(hwnd_, id, text.c_str());
}

// Returns the message's result. A handler may call back into the program, so after a report the
// window can be disconnected or marked destroyed; the object itself stays valid until Proc
// unwinds.
LRESULT CaptureWindow::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (auto scripted = ScriptedFor()) {
        // Failures are keyed by message number and checked ahead of the switch, so a scripted
        // message never reaches its handler and changes no state besides the last error. This
        // holds for every WM_CAP message, stop and abort included.
        if (auto it = scripted->failures.find(msg); it != scripted->failures.end()) {
            const ScriptedFailure failure = it->second; // the callback may change the script
            ReportError(failure.id, failure.text);
            return FALSE;
        }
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
        if (Capturing() || singleFrame_) return FALSE;
        // The outer labels admit just six messages, so default here can only be the wave stream
        // one. An lParam of 0 stores null and so removes the callback.
        switch (msg) {
        case WM_CAP_SET_CALLBACK_ERROR:
            errorCallback_ = reinterpret_cast<CAPERRORCALLBACKA>(lParam);
            break;
        case WM_CAP_SET_CALLBACK_STATUS:
            statusCallback_ = reinterpret_cast<CAPSTATUSCALLBACKA>(lParam);
            break;
        case WM_CAP_SET_CALLBACK_YIELD:
            yieldCallback_ = reinterpret_cast<CAPYIELDCALLBACK>(lParam);
            break;
        case WM_CAP_SET_CALLBACK_FRAME:
            frameCallback_ = reinterpret_cast<CAPVIDEOCALLBACK>(lParam);
            break;
        case WM_CAP_SET_CALLBACK_VIDEOSTREAM:
            videoStreamCallback_ = reinterpret_cast<CAPVIDEOCALLBACK>(lParam);
            break;
        default:
            waveStreamCallback_ = reinterpret_cast<CAPWAVECALLBACK>(lParam);
            break;
        }
        return TRUE;
    case WM_CAP_GET_USER_DATA:
        return userData_;
    case WM_CAP_SET_USER_DATA:
        // Refused only during a streaming capture; an open single-frame capture does not block it,
        // unlike the callbacks above.
        if (Capturing()) return FALSE;
        userData_ = lParam;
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
        return SetCaptureFile(lParam);
    case WM_CAP_FILE_GET_CAPTURE_FILE:
        return GetCaptureFile(wParam, lParam);
    case WM_CAP_FILE_ALLOCATE:
        return AllocateFile(lParam);
    case WM_CAP_FILE_SAVEAS:
        return SaveAs(lParam);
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
        return SetPreview(wParam != 0);
    case WM_CAP_SET_OVERLAY:
        return SetOverlay(wParam != 0);
    case WM_CAP_SET_PREVIEWRATE:
        return SetPreviewRate(wParam);
    case WM_CAP_SET_SCALE:
        // The setting is kept here as well as in the widget and needs no connected driver.
        scale_ = wParam != 0;
        if (widget_) widget_->SetScale(scale_);
        if (frameBuffer_) ShowFrame(*frameBuffer_); // at the size the new setting paints
        return TRUE;
    case WM_CAP_GET_STATUS:
        return GetStatus(wParam, lParam);
    case WM_CAP_SET_SCROLL: {
        if (!lParam) return FALSE;
        // Copied out at once, so the sender's POINT need not outlive the message.
        std::memcpy(&scroll_, reinterpret_cast<const void*>(lParam), sizeof scroll_);
        if (widget_) widget_->SetScroll(QPoint(scroll_.x, scroll_.y));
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
        return SetSequenceSetup(wParam, lParam);
    case WM_CAP_GET_SEQUENCE_SETUP:
        return GetSequenceSetup(wParam, lParam);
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
    // WM_CAP numbers in the range but without a case get 0 and do not reach DefWindowProcA.
    default:
        return 0;
    }
}

} // namespace glimra::vfw

namespace glimra::vfw::testing {
namespace {
// One hook for the whole process, empty until a test sets it; setting another replaces it.
std::function<void(const CaptureWindowCreation&)> gCreationHook;
}
void OnCaptureWindowCreated(std::function<void(const CaptureWindowCreation&)> hook) {
    gCreationHook = std::move(hook);
}
} // namespace glimra::vfw::testing

// The public entry point. The child id is ignored, and a null name becomes an empty title in
// Create.
HWND capCreateCaptureWindowA(const char* windowName, DWORD style, int x, int y, int width,
                             int height, HWND parent, int /*id*/) {
    const HWND hwnd =
        glimra::vfw::CaptureWindow::Create(windowName, style, x, y, width, height, parent);
    // Called for a failed creation too, with hwnd 0, and before the caller has the handle. An
    // empty function tests false and is skipped.
    if (const auto& hook = glimra::vfw::testing::gCreationHook)
        hook({hwnd, style, x, y, width, height, parent});
    return hwnd;
}
