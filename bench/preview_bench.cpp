// The preview's share of bench/run: a capture window previewing the test pattern, with the CPU
// time it takes per frame it paints (against the same window connected without preview).
#include "bench/bench_window.h"
#include "vfw/window/preview_widget.h"
#include "vfw/vfw.h"
#include "win/winapi.h"

#include <QApplication>
#include <QEvent>

#include <cstdio>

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

} // namespace

using glimra::bench::CpuSeconds;
using glimra::bench::RunFor;

int main(int argc, char** argv) {
    const auto options = glimra::bench::ParseOptions(argc, argv);
    int width = 640, height = 480;
    glimra::bench::SizeOption(options, width, height);
    const int seconds = glimra::bench::IntOption(options, "--seconds", 8);
    glimra::bench::BenchWindow window;
    std::string why;
    if (!glimra::bench::OpenBenchWindow(width, height, window, why)) {
        std::fprintf(stderr, "preview_bench: %s\n", why.c_str());
        return 1;
    }
    const HWND cap = window.cap;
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
    glimra::bench::CloseBenchWindow(window);
    std::printf("shown=%ld cpu=%.6f idle=%.6f\n", shown, previewing, idle);
    return 0;
}
