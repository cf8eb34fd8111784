// One capture job for bench/run, through capture windows as a program drives them: each window
// created offscreen, connected to driver 0 (with --cameras N, window k then given the camera
// /dev/videok in its Source dialog), given the frame period and the video format, preview on
// or off, the codec chosen in its Compression dialog (none for uncompressed frames, the
// default), the sequence setup with a time limit and no audio (with --audio RATE: 16-bit mono at
// RATE from GLIMRA_AUDIO_SOURCE), then WM_CAP_SEQUENCE into its
// capture file and WM_CAP_GET_STATUS for the counts. Several windows capture at once, so they
// need fYield.
// Prints one line of counts per window, then where the captures ran, the preview frames shown,
// the CPU seconds of this process before the captures started (start-up), during them, and in
// all, and the calls that kept the files crash-safe (bench/sync_cost.h) with the CPU and wall
// time spent in them.
#include "bench/bench_window.h"
#include "bench/dialog_answers.h"
#include "bench/paint_watch.h"
#include "bench/sync_cost.h"
#include "vfw/vfw.h"
#include "win/winapi.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using glimra::bench::CpuSeconds;
using glimra::bench::RunFor;

int Fail(const std::string& what) {
    std::fprintf(stderr, "capture_bench: %s\n", what.c_str());
    return 1;
}

// "/tmp/x.avi" for one window; "/tmp/x-3.avi" for window 3 of several.
std::string FileOf(const std::string& out, int index, int windows) {
    if (windows == 1) return out;
    const auto dot = out.rfind('.');
    const std::string stem = dot == std::string::npos ? out : out.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : out.substr(dot);
    return stem + "-" + std::to_string(index) + ext;
}

CAPSTATUS StatusOf(HWND cap) {
    CAPSTATUS status{};
    SendMessageA(cap, WM_CAP_GET_STATUS, sizeof status, reinterpret_cast<LPARAM>(&status));
    return status;
}

} // namespace

int main(int argc, char** argv) {
    const auto options = glimra::bench::ParseOptions(argc, argv);
    glimra::bench::BenchFormat format;
    std::string why;
    if (!glimra::bench::FormatOption(options, format, why)) return Fail(why);
    const int fps = glimra::bench::IntOption(options, "--fps", 30);
    const int seconds = glimra::bench::IntOption(options, "--seconds", 10);
    const int cameras = glimra::bench::IntOption(options, "--cameras", 0);
    const bool yield = glimra::bench::IntOption(options, "--yield", 0) != 0;
    const bool preview = glimra::bench::IntOption(options, "--preview", 0) != 0;
    const std::string codec = glimra::bench::TextOption(options, "--codec", "rawvideo");
    const int audioRate = glimra::bench::IntOption(options, "--audio", 0);
    const std::string out = glimra::bench::TextOption(options, "--out", "/tmp/glimra-bench.avi");
    const int windows = cameras > 0 ? cameras : 1;
    if (windows > 1 && !yield) return Fail("several windows capture at once only with fYield");
    if (fps < 1) return Fail("--fps must be at least 1");
    const DWORD period = DWORD((1'000'000 + fps / 2) / fps);

    std::vector<glimra::bench::BenchWindow> opened(static_cast<std::size_t>(windows));
    for (int k = 0; k < windows; ++k) {
        auto& window = opened[static_cast<std::size_t>(k)];
        const std::string source = cameras > 0 ? "v4l2:/dev/video" + std::to_string(k) : "";
        if (!glimra::bench::OpenBenchWindow(format, window, why, period, source))
            return Fail("window " + std::to_string(k) + ": " + why);
        const HWND cap = window.cap;
        if (preview) {
            SendMessageA(cap, WM_CAP_SET_SCALE, 0, 0);
            SendMessageA(cap, WM_CAP_SET_PREVIEWRATE, WPARAM((1000 + fps / 2) / fps), 0);
        }
        SendMessageA(cap, WM_CAP_SET_PREVIEW, preview ? 1 : 0, 0);
        // Uncompressed frames are the window's default: a program wanting them opens no dialog.
        if (codec != "rawvideo" && !glimra::bench::ChooseCodec(cap, codec))
            return Fail("the Compression dialog does not offer " + codec);

        CAPTUREPARMS setup{};
        if (!SendMessageA(cap, WM_CAP_GET_SEQUENCE_SETUP, sizeof setup,
                          reinterpret_cast<LPARAM>(&setup)))
            return Fail("no sequence setup");
        setup.dwRequestMicroSecPerFrame = period;
        setup.fMakeUserHitOKToCapture = FALSE;
        setup.wPercentDropForError = 100; // drops are counted, not an error
        setup.fYield = yield ? TRUE : FALSE;
        setup.fCaptureAudio = audioRate > 0 ? TRUE : FALSE;
        if (audioRate > 0) {
            const DWORD rate = DWORD(audioRate);
            PCMWAVEFORMAT pcm{{WAVE_FORMAT_PCM, 1, rate, 2 * rate, 2}, 16};
            if (!SendMessageA(cap, WM_CAP_SET_AUDIOFORMAT, sizeof pcm, reinterpret_cast<LPARAM>(&pcm)))
                return Fail("the audio format is refused");
        }
        setup.fLimitEnabled = TRUE;
        setup.wTimeLimit = UINT(seconds);
        if (!SendMessageA(cap, WM_CAP_SET_SEQUENCE_SETUP, sizeof setup,
                          reinterpret_cast<LPARAM>(&setup)))
            return Fail("the sequence setup is refused");
        const std::string file = FileOf(out, k, windows);
        if (!SendMessageA(cap, WM_CAP_FILE_SET_CAPTURE_FILE, 0,
                          reinterpret_cast<LPARAM>(file.c_str())))
            return Fail("the capture file " + file + " is refused");
    }
    glimra::bench::PaintWatch watch;
    ProcessPendingMessages();
    watch.Reset();

    const double started = CpuSeconds();
    for (int k = 0; k < windows; ++k)
        if (!SendMessageA(opened[static_cast<std::size_t>(k)].cap, WM_CAP_SEQUENCE, 0, 0))
            return Fail("the capture of window " + std::to_string(k) + " does not start");
    std::vector<CAPSTATUS> status(opened.size());
    for (;;) { // with fYield the captures run on workers while this loop pumps the windows
        bool capturing = false;
        for (std::size_t k = 0; k < opened.size(); ++k) {
            status[k] = StatusOf(opened[k].cap);
            capturing = capturing || status[k].fCapturingNow;
        }
        if (!capturing) break;
        RunFor(20);
    }
    const double captured = CpuSeconds();
    const long long shown = watch.Shown();
    for (auto& window : opened)
        glimra::bench::CloseBenchWindow(window);
    for (std::size_t k = 0; k < status.size(); ++k)
        std::printf("window=%zu frames=%u dropped=%u elapsed_ms=%u\n", k,
                    unsigned(status[k].dwCurrentVideoFrame),
                    unsigned(status[k].dwCurrentVideoFramesDropped),
                    unsigned(status[k].dwCurrentTimeElapsedMS));
    const auto syncs = glimra::bench::SyncCostSoFar();
    std::printf("ran=%s shown=%lld startup_cpu=%.6f capture_cpu=%.6f total_cpu=%.6f "
                "sync_calls=%lld sync_cpu=%.6f sync_wall=%.6f\n",
                yield ? "worker" : "message", shown, started, captured - started, CpuSeconds(),
                syncs.calls, syncs.cpuSeconds, syncs.wallSeconds);
    return 0;
}
