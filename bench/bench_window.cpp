#include "bench/bench_window.h"

#include "vfw/vfw.h"
#include "win/qt_bridge.h"

#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace glimra::bench {

std::map<std::string, std::string> ParseOptions(int argc, char** argv) {
    std::map<std::string, std::string> options;
    for (int i = 1; i + 1 < argc; i += 2)
        options[argv[i]] = argv[i + 1];
    return options;
}

int IntOption(const std::map<std::string, std::string>& options, const std::string& name,
              int fallback) {
    const auto it = options.find(name);
    return it == options.end() ? fallback : std::atoi(it->second.c_str());
}

void SizeOption(const std::map<std::string, std::string>& options, int& width, int& height) {
    if (const auto it = options.find("--size"); it != options.end())
        std::sscanf(it->second.c_str(), "%dx%d", &width, &height);
}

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

bool OpenBenchWindow(int width, int height, BenchWindow& window, std::string& why,
                     DWORD microSecPerFrame) {
    glimra::win::EnsureApplication();
    window.top = CreateWindowExA(
        0, "bench", WS_VISIBLE, 0, 0, width, height, 0,
        [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); });
    window.cap = capCreateCaptureWindowA("capture", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                                         window.top, 0);
    if (!window.cap) return why = "no capture window", false;
    if (!SendMessageA(window.cap, WM_CAP_DRIVER_CONNECT, 0, 0))
        return why = "driver 0 does not connect", false;
    if (microSecPerFrame) {
        CAPTUREPARMS setup{};
        SendMessageA(window.cap, WM_CAP_GET_SEQUENCE_SETUP, sizeof setup,
                     reinterpret_cast<LPARAM>(&setup));
        setup.dwRequestMicroSecPerFrame = microSecPerFrame;
        if (!SendMessageA(window.cap, WM_CAP_SET_SEQUENCE_SETUP, sizeof setup,
                          reinterpret_cast<LPARAM>(&setup)))
            return why = "the frame period is refused", false;
    }
    BITMAPINFOHEADER format{};
    format.biSize = sizeof format;
    format.biWidth = width;
    format.biHeight = height;
    format.biPlanes = 1;
    format.biBitCount = 24;
    format.biCompression = BI_RGB;
    if (!SendMessageA(window.cap, WM_CAP_SET_VIDEOFORMAT, sizeof format,
                      reinterpret_cast<LPARAM>(&format)))
        return why = "the source does not take " + std::to_string(width) + "x" +
                     std::to_string(height),
               false;
    return true;
}

void CloseBenchWindow(BenchWindow& window) {
    SendMessageA(window.cap, WM_CAP_DRIVER_DISCONNECT, 0, 0);
    DestroyWindow(window.top);
    ProcessPendingMessages();
    window = {};
}

} // namespace glimra::bench
