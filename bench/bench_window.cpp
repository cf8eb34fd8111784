/*
 * Turns a bench program's command line into a connected capture window and takes that window down
 * again. The options go into a map, FormatOption makes a video format of them, and OpenBenchWindow
 * sends it to the driver after connecting, choosing the source and setting the frame period. Each
 * step there ends the call with a reason in `why` when it fails. The clocks and RunFor stand apart
 * from the window: callers take readings around a stretch of event loop.
 */
#include "bench/bench_window.h"

#include "bench/dialog_answers.h"
#include "vfw/vfw.h"
#include "win/qt_bridge.h"

#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>

namespace glimra::bench {

namespace {

// The first character lands in the lowest byte: 'Y','U','Y','2' gives 0x32595559. Going through
// unsigned char keeps a negative char from spreading its sign bits over the other bytes.
constexpr DWORD FourCC(char a, char b, char c, char d) {
    return DWORD(static_cast<unsigned char>(a)) | DWORD(static_cast<unsigned char>(b)) << 8 |
           DWORD(static_cast<unsigned char>(c)) << 16 | DWORD(static_cast<unsigned char>(d)) << 24;
}

} // namespace

std::map<std::string, std::string> ParseOptions(int argc, char** argv) {
    std::map<std::string, std::string> options;
    // Starts after the program name and steps by pairs, so a last name without a value is dropped.
    // A name given twice keeps its later value.
    for (int i = 1; i + 1 < argc; i += 2)
        options[argv[i]] = argv[i + 1];
    return options;
}

int IntOption(const std::map<std::string, std::string>& options, const std::string& name,
              int fallback) {
    const auto it = options.find(name);
    // The fallback serves only a missing option: a value that is not a number comes out of atoi as
    // 0.
    return it == options.end() ? fallback : std::atoi(it->second.c_str());
}

std::string TextOption(const std::map<std::string, std::string>& options,
                       const std::string& name, const std::string& fallback) {
    const auto it = options.find(name);
    return it == options.end() ? fallback : it->second;
}

bool FormatOption(const std::map<std::string, std::string>& options, BenchFormat& format,
                  std::string& why) {
    if (const auto it = options.find("--size"); it != options.end())
        std::sscanf(it->second.c_str(), "%dx%d", &format.width, &format.height);
    const std::string name = TextOption(options, "--format", "rgb24");
    if (name == "rgb24") {
        format.compression = BI_RGB;
        format.bitCount = 24;
    } else if (name == "yuyv") {
        format.compression = FourCC('Y', 'U', 'Y', '2');
        format.bitCount = 16;
    } else if (name == "mjpeg") {
        // Compressed frames have no fixed depth; with 24 here OpenBenchWindow states the image
        // size of an uncompressed 24-bit frame.
        format.compression = FourCC('M', 'J', 'P', 'G');
        format.bitCount = 24;
    } else {
        why = "no format \"" + name + "\" (rgb24, yuyv, mjpeg)";
        return false;
    }
    return true;
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long long MonotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

void RunFor(int ms) {
    QEventLoop loop;
    // The timer can fire only once exec runs the loop, so quit is not lost even for a very short
    // `ms`.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool OpenBenchWindow(const BenchFormat& format, BenchWindow& window, std::string& why,
                     DWORD microSecPerFrame, const std::string& source, int windowWidth,
                     int windowHeight) {
    glimra::win::EnsureApplication();
    // One missing dimension replaces both: 800x0 becomes the frame size, not 800 by the frame's
    // height.
    if (windowWidth <= 0 || windowHeight <= 0) {
        windowWidth = format.width;
        windowHeight = format.height;
    }
    window.top = CreateWindowExA(
        0, "bench", WS_VISIBLE, 0, 0, windowWidth, windowHeight, 0,
        [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); });
    window.cap = capCreateCaptureWindowA("capture", WS_CHILD | WS_VISIBLE, 0, 0, windowWidth,
                                         windowHeight, window.top, 0);
    if (!window.cap) return why = "no capture window", false;
    if (!SendMessageA(window.cap, WM_CAP_DRIVER_CONNECT, 0, 0))
        return why = "driver 0 does not connect", false;
    if (!source.empty() && !ChooseSource(window.cap, source))
        return why = "the Source dialog does not offer " + source, false;
    if (microSecPerFrame) {
        CAPTUREPARMS setup{};
        // The current setup is read first so that writing it back changes the frame period and
        // nothing else.
        SendMessageA(window.cap, WM_CAP_GET_SEQUENCE_SETUP, sizeof setup,
                     reinterpret_cast<LPARAM>(&setup));
        setup.dwRequestMicroSecPerFrame = microSecPerFrame;
        if (!SendMessageA(window.cap, WM_CAP_SET_SEQUENCE_SETUP, sizeof setup,
                          reinterpret_cast<LPARAM>(&setup)))
            return why = "the frame period is refused", false;
    }
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = format.width;
    header.biHeight = format.height;
    header.biPlanes = 1;
    header.biBitCount = format.bitCount;
    header.biCompression = format.compression;
    // 640x480 gives 921600 bytes at 24 bits and 614400 at 16.
    header.biSizeImage = DWORD(format.width * format.height * format.bitCount / 8);
    if (!SendMessageA(window.cap, WM_CAP_SET_VIDEOFORMAT, sizeof header,
                      reinterpret_cast<LPARAM>(&header)))
        return why = "the source does not take " + std::to_string(format.width) + "x" +
                     std::to_string(format.height),
               false;
    return true;
}

void CloseBenchWindow(BenchWindow& window) {
    // The driver is disconnected while its window still exists. Destroying the top window takes
    // the child capture window with it, and clearing the struct leaves no stale handles with the
    // caller.
    SendMessageA(window.cap, WM_CAP_DRIVER_DISCONNECT, 0, 0);
    DestroyWindow(window.top);
    ProcessPendingMessages();
    window = {};
}

} // namespace glimra::bench
