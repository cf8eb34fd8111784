// The preview's share of bench/run: a capture window previewing its source at the preview rate
// of the frame rate, unscaled at the frames' size, or scaled to a window of its own size
// (--window WxH). Prints the frames shown (paints of a picture not painted before), the CPU
// time of the process while previewing and while connected without preview for as long, and
// for a camera the buffers shown (the painted frame's number strip names its buffer among those
// this process dequeued; a buffer painted again counts once), the latency of each from its
// timestamp to the end of its first paint, and the least CPU one full decode, and one decode and
// one copy, of its frames take.
#include "bench/bench_window.h"
#include "bench/decode_bound.h"
#include "bench/dequeue_log.h"
#include "bench/paint_watch.h"
#include "vfw/drivers/video_feed.h"
#include "vfw/vfw.h"
#include "win/winapi.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

// The camera's pictures repeat every 30 frames; the strip carries the place in that cycle.
constexpr std::uint32_t kCameraCycle = 30;

// The number in the strip along the image's bottom rows; -1 when there is none.
std::int64_t StripNumber(const QImage& image) {
    constexpr int kRows = 8;
    if (image.height() < kRows) return -1;
    const QImage strip = image.copy(0, image.height() - kRows, image.width(), kRows)
                             .convertToFormat(QImage::Format_BGR888);
    return glimra::vfw::DecodeFrameNumber(strip.constBits(), strip.width(), strip.height(),
                                          int(strip.bytesPerLine()));
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t i = std::min(values.size() - 1, std::size_t(p * double(values.size())));
    return values[i];
}

} // namespace

using glimra::bench::CpuSeconds;
using glimra::bench::RunFor;

int main(int argc, char** argv) {
    const auto options = glimra::bench::ParseOptions(argc, argv);
    glimra::bench::BenchFormat format;
    std::string why;
    if (!glimra::bench::FormatOption(options, format, why)) {
        std::fprintf(stderr, "preview_bench: %s\n", why.c_str());
        return 1;
    }
    const int seconds = glimra::bench::IntOption(options, "--seconds", 8);
    const int fps = std::max(1, glimra::bench::IntOption(options, "--fps", 30));
    const std::string device = glimra::bench::TextOption(options, "--device", "");
    int windowWidth = 0, windowHeight = 0;
    const std::string windowSize = glimra::bench::TextOption(options, "--window", "");
    if (!windowSize.empty() &&
        (std::sscanf(windowSize.c_str(), "%dx%d", &windowWidth, &windowHeight) != 2 ||
         windowWidth <= 0 || windowHeight <= 0)) {
        std::fprintf(stderr, "preview_bench: --window %s is not WxH\n", windowSize.c_str());
        return 1;
    }
    glimra::bench::BenchWindow window;
    if (!glimra::bench::OpenBenchWindow(format, window, why, DWORD(1'000'000 / fps), {},
                                        windowWidth, windowHeight)) {
        std::fprintf(stderr, "preview_bench: %s\n", why.c_str());
        return 1;
    }
    const HWND cap = window.cap;
    SendMessageA(cap, WM_CAP_SET_SCALE, windowSize.empty() ? 0 : 1, 0);
    SendMessageA(cap, WM_CAP_SET_PREVIEWRATE, WPARAM((1000 + fps / 2) / fps), 0);
    std::vector<double> latencies; // ms
    std::set<std::uint32_t> buffersShown; // their sequences: a frame painted again is not new
    long long unmatched = 0;
    bool measuring = false;
    glimra::bench::PaintWatch watch([&](const QImage& image, long long paintedNs) {
        if (!measuring || device.empty()) return;
        const std::int64_t number = StripNumber(image);
        const auto buffer =
            number < 0 ? std::nullopt
                       : glimra::bench::NewestDequeued(std::uint32_t(number) % kCameraCycle,
                                                       kCameraCycle, paintedNs);
        if (!buffer) {
            ++unmatched;
            return;
        }
        if (buffersShown.insert(buffer->sequence).second)
            latencies.push_back(double(paintedNs - buffer->stampNs) / 1e6);
    });
    RunFor(1000); // settle

    double t0 = CpuSeconds();
    RunFor(seconds * 1000);
    const double idle = CpuSeconds() - t0;

    SendMessageA(cap, WM_CAP_SET_PREVIEW, 1, 0);
    RunFor(500);
    watch.Reset();
    measuring = true;
    const long long dequeuedBefore = glimra::bench::DequeuedCount();
    const long long wallBefore = glimra::bench::MonotonicNs();
    t0 = CpuSeconds();
    RunFor(seconds * 1000);
    const double previewing = CpuSeconds() - t0;
    measuring = false;
    const long long dequeued = glimra::bench::DequeuedCount() - dequeuedBefore;
    const long long windowNs = glimra::bench::MonotonicNs() - wallBefore;
    const long long shown = watch.Shown();
    SendMessageA(cap, WM_CAP_SET_PREVIEW, 0, 0);
    glimra::bench::CloseBenchWindow(window);
    std::printf("shown=%lld cpu=%.6f idle=%.6f window_ms=%.1f\n", shown, previewing, idle,
                double(windowNs) / 1e6);
    if (device.empty()) return 0;
    if (glimra::bench::DequeuedCount() == 0) {
        std::fprintf(stderr, "preview_bench: no V4L2 buffer was dequeued in this process\n");
        return 1;
    }
    std::printf("buffers_shown=%zu dequeued=%lld latency_frames=%zu unmatched=%lld "
                "latency_median_ms=%.3f latency_p99_ms=%.3f\n",
                buffersShown.size(), dequeued, latencies.size(), unmatched,
                Percentile(latencies, 0.5), Percentile(latencies, 0.99));
    const auto bound =
        glimra::bench::DecodeSeconds(device, format.width, format.height, fps, 60, why);
    if (!bound) {
        std::fprintf(stderr, "preview_bench: %s\n", why.c_str());
        return 1;
    }
    std::printf("decode=%.6f decode_copy=%.6f\n", bound->decode, bound->decodeCopy);
    return 0;
}
