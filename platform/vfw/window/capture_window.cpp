#include "vfw/window/capture_window.h"

#include "vfw/window/extension_settings.h"
#include "vfw/window/preview_widget.h"
#include "vfw/window/trace.h"
#include "win/qt_bridge.h"

namespace glimra::vfw {

namespace {

// Posted to itself by a window that refused a message sent from another thread, so that the
// refusal is told on the window's thread (wParam the message). Above every capture message.
constexpr UINT kRefusedOffThread = WM_CAP_START + 0x7F00;

bool EndsACapture(UINT msg) {
    return msg == WM_CAP_STOP || msg == WM_CAP_ABORT || msg == WM_CAP_DRIVER_DISCONNECT;
}

} // namespace

CaptureWindow::CaptureWindow()
    : context_(
          hwnd_, lifecycle_, [this](int id, const std::string& text) { ReportError(id, text); },
          [this](int id, const std::string& text) { ReportStatus(id, text); },
          [this] { return Capturing(); }),
      capture_(
          context_, connection_, preview_, frames_, file_, callbacks_, [this] { Tick(); },
          [this](WindowState asked) {
              if (asked == WindowState::DestroyedCapturingHere)
                  Release();
              else if (asked == WindowState::Stopping && connection_.Connected())
                  DropDriver();
          }),
      status_(context_, callbacks_, connection_, preview_, frames_, capture_, file_),
      dialogs_(context_, connection_, capture_) {
    connection_.OnFeedChanged([this] {
        preview_.Forget();
        frames_.Forget();
    });
}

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
    if (msg == WM_TIMER && wParam == kPreviewTimerId) {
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
    capture_.Finish(); // a capture still running keeps every frame it took
    capture_.DropSingleFrame();
    connection_.Disconnect();
    callbacks_.Clear();
}

bool CaptureWindow::Capturing() {
    if (lifecycle_.CaptureOnWorker() && !capture_.SessionRunning()) capture_.Finish();
    // A window destroyed while a handler runs takes no more commands.
    return lifecycle_.Destroyed() || lifecycle_.Capturing();
}

} // namespace glimra::vfw

HWND capCreateCaptureWindowA(const char* windowName, DWORD style, int x, int y, int width,
                             int height, HWND parent, int /*id*/) {
    return glimra::vfw::CaptureWindow::Create(windowName, style, x, y, width, height, parent);
}
