// The preview's share of bench/run: a capture window previewing the test pattern, with the CPU
// time it takes per frame it paints (against the same window connected without preview).
#include "vfw/preview_widget.h"
#include "vfw/vfw.h"
#include "win/qt_bridge.h"
#include "win/winapi.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

class PaintCounter : public QObject {
  public:
    long paints = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && dynamic_cast<glimra::vfw::PreviewWidget*>(watched))
            ++paints;
        return false;
    }
};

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

} // namespace

int main(int argc, char** argv) {
    int width = 640, height = 480, seconds = 8;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string k = argv[i], v = argv[i + 1];
        if (k == "--size")
            std::sscanf(v.c_str(), "%dx%d", &width, &height);
        else if (k == "--seconds")
            seconds = std::atoi(v.c_str());
    }
    glimra::win::EnsureApplication();
    HWND top = CreateWindowExA(
        0, "preview bench", WS_VISIBLE, 0, 0, width, height, 0,
        [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); });
    HWND cap =
        capCreateCaptureWindowA("capture", WS_CHILD | WS_VISIBLE, 0, 0, width, height, top, 0);
    if (!cap || !SendMessageA(cap, WM_CAP_DRIVER_CONNECT, 0, 0)) {
        std::fprintf(stderr, "preview_bench: no capture window or driver\n");
        return 1;
    }
    BITMAPINFOHEADER format{};
    format.biSize = sizeof format;
    format.biWidth = width;
    format.biHeight = height;
    format.biPlanes = 1;
    format.biBitCount = 24;
    format.biCompression = BI_RGB;
    if (!SendMessageA(cap, WM_CAP_SET_VIDEOFORMAT, sizeof format,
                      reinterpret_cast<LPARAM>(&format))) {
        std::fprintf(stderr, "preview_bench: the pattern does not take %dx%d\n", width, height);
        return 1;
    }
    SendMessageA(cap, WM_CAP_SET_SCALE, 0, 0);
    SendMessageA(cap, WM_CAP_SET_PREVIEWRATE, 33, 0);
    PaintCounter counter;
    qApp->installEventFilter(&counter);
    RunFor(1000); // settle

    double t0 = CpuSeconds();
    RunFor(seconds * 1000);
    const double idle = CpuSeconds() - t0;

    SendMessageA(cap, WM_CAP_SET_PREVIEW, 1, 0);
    RunFor(500);
    counter.paints = 0;
    t0 = CpuSeconds();
    RunFor(seconds * 1000);
    const double previewing = CpuSeconds() - t0;
    const long shown = counter.paints;
    SendMessageA(cap, WM_CAP_SET_PREVIEW, 0, 0);
    DestroyWindow(top);
    ProcessPendingMessages();
    std::printf("shown=%ld cpu=%.6f idle=%.6f\n", shown, previewing, idle);
    return 0;
}
