// One capture job for bench/run, through the capture window as a program drives it: a window
// created offscreen, connected to driver 0 (the test pattern), set to the size, preview off, the
// codec chosen in its Compression dialog, the sequence setup with the frame period, a time limit
// and no audio, then WM_CAP_SEQUENCE into the capture file and WM_CAP_GET_STATUS for the counts.
// Prints the counts, where the capture ran (inside the message or on the worker) and the CPU
// seconds of this process before the capture started (start-up), during it, and in all.
#include "vfw/driver_dialogs.h"
#include "vfw/vfw.h"
#include "win/qt_bridge.h"
#include "win/winapi.h"

#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>

namespace {

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void RunFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int Fail(const char* what) {
    std::fprintf(stderr, "capture_bench: %s\n", what);
    return 1;
}

// Chooses `encoder` in the window's Compression dialog, as a user would.
bool ChooseCodec(HWND cap, const std::string& encoder) {
    bool found = false;
    glimra::vfw::testing::OnDriverDialogShown([&](QDialog& dialog) {
        auto* list = dialog.findChild<QComboBox*>("codec");
        const int index = list ? list->findData(QString::fromStdString(encoder)) : -1;
        if (index < 0) {
            dialog.reject();
            return;
        }
        list->setCurrentIndex(index);
        found = true;
        dialog.accept();
    });
    const bool ok = SendMessageA(cap, WM_CAP_DLG_VIDEOCOMPRESSION, 0, 0) != 0;
    glimra::vfw::testing::OnDriverDialogShown({});
    return ok && found;
}

} // namespace

int main(int argc, char** argv) {
    int width = 640, height = 480, fps = 30, seconds = 10, yield = 0;
    std::string codec = "rawvideo", out = "/tmp/glimra-bench.avi";
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string k = argv[i], v = argv[i + 1];
        if (k == "--size")
            std::sscanf(v.c_str(), "%dx%d", &width, &height);
        else if (k == "--fps")
            fps = std::atoi(v.c_str());
        else if (k == "--seconds")
            seconds = std::atoi(v.c_str());
        else if (k == "--codec")
            codec = v;
        else if (k == "--out")
            out = v;
        else if (k == "--yield")
            yield = std::atoi(v.c_str());
    }
    glimra::win::EnsureApplication();
    HWND top = CreateWindowExA(
        0, "capture bench", WS_VISIBLE, 0, 0, width, height, 0,
        [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); });
    HWND cap =
        capCreateCaptureWindowA("capture", WS_CHILD | WS_VISIBLE, 0, 0, width, height, top, 0);
    if (!cap) return Fail("no capture window");
    if (!SendMessageA(cap, WM_CAP_DRIVER_CONNECT, 0, 0)) return Fail("driver 0 does not connect");

    BITMAPINFOHEADER format{};
    format.biSize = sizeof format;
    format.biWidth = width;
    format.biHeight = height;
    format.biPlanes = 1;
    format.biBitCount = 24;
    format.biCompression = BI_RGB;
    if (!SendMessageA(cap, WM_CAP_SET_VIDEOFORMAT, sizeof format,
                      reinterpret_cast<LPARAM>(&format)))
        return Fail("the source does not take the size");
    SendMessageA(cap, WM_CAP_SET_PREVIEW, 0, 0);
    if (!ChooseCodec(cap, codec)) return Fail("the Compression dialog does not offer the codec");

    CAPTUREPARMS setup{};
    if (!SendMessageA(cap, WM_CAP_GET_SEQUENCE_SETUP, sizeof setup,
                      reinterpret_cast<LPARAM>(&setup)))
        return Fail("no sequence setup");
    setup.dwRequestMicroSecPerFrame = DWORD((1'000'000 + fps / 2) / fps);
    setup.fMakeUserHitOKToCapture = FALSE;
    setup.wPercentDropForError = 100; // drops are counted, not an error
    setup.fYield = yield ? TRUE : FALSE;
    setup.fCaptureAudio = FALSE;
    setup.fLimitEnabled = TRUE;
    setup.wTimeLimit = UINT(seconds);
    if (!SendMessageA(cap, WM_CAP_SET_SEQUENCE_SETUP, sizeof setup,
                      reinterpret_cast<LPARAM>(&setup)))
        return Fail("the sequence setup is refused");
    if (!SendMessageA(cap, WM_CAP_FILE_SET_CAPTURE_FILE, 0, reinterpret_cast<LPARAM>(out.c_str())))
        return Fail("the capture file is refused");
    ProcessPendingMessages();

    const double started = CpuSeconds();
    if (!SendMessageA(cap, WM_CAP_SEQUENCE, 0, 0)) return Fail("the capture does not start");
    CAPSTATUS status{};
    for (;;) { // with fYield the capture runs on the worker while this loop pumps the window
        SendMessageA(cap, WM_CAP_GET_STATUS, sizeof status, reinterpret_cast<LPARAM>(&status));
        if (!status.fCapturingNow) break;
        RunFor(20);
    }
    const double captured = CpuSeconds();
    SendMessageA(cap, WM_CAP_DRIVER_DISCONNECT, 0, 0);
    DestroyWindow(top);
    ProcessPendingMessages();
    std::printf("frames=%u dropped=%u ran=%s startup_cpu=%.6f capture_cpu=%.6f total_cpu=%.6f\n",
                unsigned(status.dwCurrentVideoFrame), unsigned(status.dwCurrentVideoFramesDropped),
                yield ? "worker" : "message", started, captured - started, CpuSeconds());
    return 0;
}
