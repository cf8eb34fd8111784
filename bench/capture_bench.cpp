// One capture job for bench/run, through the capture window as a program drives it: a window
// created offscreen, connected to driver 0 (the test pattern), given the frame period and the
// size, preview off, the codec chosen in its Compression dialog (none for uncompressed frames,
// the default), the sequence setup with a time limit and no audio, then WM_CAP_SEQUENCE into the
// capture file and WM_CAP_GET_STATUS for the counts.
// Prints the counts, where the capture ran (inside the message or on the worker) and the CPU
// seconds of this process before the capture started (start-up), during it, and in all.
#include "bench/bench_window.h"
#include "vfw/dialogs/driver_dialogs.h"
#include "vfw/vfw.h"
#include "win/qt_bridge.h"
#include "win/winapi.h"

#include <QComboBox>
#include <QDialog>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using glimra::bench::CpuSeconds;
using glimra::bench::RunFor;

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
    const auto options = glimra::bench::ParseOptions(argc, argv);
    int width = 640, height = 480;
    glimra::bench::SizeOption(options, width, height);
    const int fps = glimra::bench::IntOption(options, "--fps", 30);
    const int seconds = glimra::bench::IntOption(options, "--seconds", 10);
    const int yield = glimra::bench::IntOption(options, "--yield", 0);
    const std::string codec = options.count("--codec") ? options.at("--codec") : "rawvideo";
    const std::string out = options.count("--out") ? options.at("--out") : "/tmp/glimra-bench.avi";
    glimra::bench::BenchWindow window;
    std::string why;
    const DWORD period = DWORD((1'000'000 + fps / 2) / fps);
    if (!glimra::bench::OpenBenchWindow(width, height, window, why, period))
        return Fail(why.c_str());
    const HWND cap = window.cap;
    SendMessageA(cap, WM_CAP_SET_PREVIEW, 0, 0);
    // Uncompressed frames are the window's default: a program wanting them opens no dialog.
    if (codec != "rawvideo" && !ChooseCodec(cap, codec))
        return Fail("the Compression dialog does not offer the codec");

    CAPTUREPARMS setup{};
    if (!SendMessageA(cap, WM_CAP_GET_SEQUENCE_SETUP, sizeof setup,
                      reinterpret_cast<LPARAM>(&setup)))
        return Fail("no sequence setup");
    setup.dwRequestMicroSecPerFrame = period;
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
    glimra::bench::CloseBenchWindow(window);
    std::printf("frames=%u dropped=%u ran=%s startup_cpu=%.6f capture_cpu=%.6f total_cpu=%.6f\n",
                unsigned(status.dwCurrentVideoFrame), unsigned(status.dwCurrentVideoFramesDropped),
                yield ? "worker" : "message", started, captured - started, CpuSeconds());
    return 0;
}
