// Start-up as a program meets it: from this process's start to the first preview frame painted.
// Connects a capture window, gives it the job's format and frame rate, turns preview on, and
// ends at the first paint showing a frame, printing CLOCK_MONOTONIC then (bench/run takes the
// time before it starts the process) and the CPU seconds spent until then.
#include "bench/bench_window.h"
#include "bench/paint_watch.h"
#include "vfw/vfw.h"
#include "win/winapi.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

using glimra::bench::CpuSeconds;

int main(int argc, char** argv) {
    const auto options = glimra::bench::ParseOptions(argc, argv);
    glimra::bench::BenchFormat format;
    std::string why;
    if (!glimra::bench::FormatOption(options, format, why)) {
        std::fprintf(stderr, "startup_bench: %s\n", why.c_str());
        return 1;
    }
    const int fps = std::max(1, glimra::bench::IntOption(options, "--fps", 30));
    glimra::bench::BenchWindow window;
    if (!glimra::bench::OpenBenchWindow(format, window, why, DWORD(1'000'000 / fps))) {
        std::fprintf(stderr, "startup_bench: %s\n", why.c_str());
        return 1;
    }
    long long paintedNs = 0;
    double paintedCpu = 0;
    glimra::bench::PaintWatch watch([&](const QImage&, long long ns) {
        if (paintedNs) return;
        paintedNs = ns;
        paintedCpu = CpuSeconds();
    });
    SendMessageA(window.cap, WM_CAP_SET_SCALE, 0, 0);
    SendMessageA(window.cap, WM_CAP_SET_PREVIEWRATE, WPARAM((1000 + fps / 2) / fps), 0);
    SendMessageA(window.cap, WM_CAP_SET_PREVIEW, 1, 0);
    for (int waited = 0; !paintedNs && waited < 10'000; waited += 5)
        glimra::bench::RunFor(5);
    glimra::bench::CloseBenchWindow(window);
    if (!paintedNs) {
        std::fprintf(stderr, "startup_bench: no frame painted within 10 s\n");
        return 1;
    }
    std::printf("first_paint_ns=%lld cpu=%.6f\n", paintedNs, paintedCpu);
    return 0;
}
