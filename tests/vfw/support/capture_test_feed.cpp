/*
 * A background thread paints numbered BGR24 pictures on a fixed schedule, converts them when
 * another pixel format is asked for, and keeps just the newest one under a mutex. Readers either
 * block until a number above the one they name arrives or take whatever is newest, so a slow
 * reader skips numbers instead of stalling the feed. The number is painted as a row of 16 black or
 * white blocks and read back from decoded pixels, so the drawing and reading code must agree on
 * the strip's layout. A failure ends production for good and wakes the waiting readers.
 */
#include "vfw/support/capture_test_feed.h"

#include <cstring>

extern "C" {
#include <libswscale/swscale.h>
}

namespace glimra::vfw::testing {

namespace {

constexpr int kBits = 16;
constexpr int kStripRows = 16;

std::int64_t NowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void DrawPattern(AVFrame* f, std::int64_t n) {
    const int w = f->width, h = f->height;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = f->data[0] + std::ptrdiff_t(y) * f->linesize[0];
        if (y < kStripRows) {
            for (int x = 0; x < w; ++x) {
                // Maps a column to its block, highest bit first: at width 160 a block is 10 pixels
                // wide, so x = 0..9 shows bit 15 and x = 150..159 shows bit 0. Only the low 16
                // bits are drawn, so frame 65536 reads back as 0.
                int bit = (n >> (kBits - 1 - x * kBits / w)) & 1;
                std::memset(row + x * 3, bit ? 255 : 0, 3);
            }
            continue;
        }
        // Diagonal bands that move with the frame number, so frames differ.
        for (int x = 0; x < w; ++x) {
            std::uint8_t v = std::uint8_t((x + y + n * 4) & 0xff);
            row[x * 3] = v;
            row[x * 3 + 1] = std::uint8_t(255 - v);
            row[x * 3 + 2] = std::uint8_t(y * 255 / h);
        }
    }
}

} // namespace

AviInfo ProbeTestAvi(const std::string& path) {
    return ProbeAvi(path, ReadTestStrip);
}

std::int64_t ReadTestStrip(const std::uint8_t* bgr, int width, int height, int stride) {
    if (width < kBits || height < kStripRows) return -1;
    std::int64_t n = 0;
    const std::uint8_t* row = bgr + std::ptrdiff_t(kStripRows / 2) * stride;
    for (int i = 0; i < kBits; ++i) {
        // Samples the middle of each block, away from edges that scaling or lossy coding blurs: at
        // width 160 the first two blocks are read at x = 5 and x = 15.
        int x = (2 * i + 1) * width / (2 * kBits);
        int g = row[x * 3 + 1];
        if (g > 96 && g < 160) return -1; // neither black nor white: no strip here
        n = (n << 1) | (g >= 128 ? 1 : 0);
    }
    return n;
}

CaptureTestFeed::CaptureTestFeed(const TestFeedOptions& options) : options_(options) {
    thread_ = std::thread([this] { Run(); });
}

CaptureTestFeed::~CaptureTestFeed() {
    // The flag must be set before the join, because Run ends only on it or on a scripted failure.
    // Run sleeps at most 20 ms at a time, so the join is short.
    stop_ = true;
    thread_.join();
}

VideoFormat CaptureTestFeed::Format() const {
    return {options_.width, options_.height, options_.pixelFormat, {options_.fps, 1}};
}

void CaptureTestFeed::Run() {
    SwsContext* sws = nullptr;
    if (options_.pixelFormat != AV_PIX_FMT_BGR24)
        sws = sws_getContext(options_.width, options_.height, AV_PIX_FMT_BGR24, options_.width,
                             options_.height, options_.pixelFormat, SWS_POINT, nullptr, nullptr,
                             nullptr);
    const std::int64_t period = 1'000'000 / options_.fps;
    const std::int64_t start = NowMicros();
    for (std::int64_t n = 0; !stop_; ++n) {
        // Computed from the start time, not from the previous frame, so delays do not add up: at
        // 15 fps the period is 66666 us and frame 30 is taken 1999980 us after the start.
        const std::int64_t taken = start + n * period;
        const bool late =
            options_.lateEvery > 0 && n % options_.lateEvery == options_.lateEvery - 1;
        const std::int64_t due = taken + (late ? options_.lateMicros : 0);
        while (!stop_ && NowMicros() < due)
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::min<std::int64_t>(due - NowMicros(), 20'000)));
        if (stop_) break;
        // Numbers start at 0, so failAfter = 5 delivers frames 0 to 4 and then fails. The last
        // picture stays in latest_, where Latest still finds it.
        if (options_.failAfter >= 0 && n >= options_.failAfter) {
            std::lock_guard lock(mutex_);
            failure_ = "the test source was unplugged";
            arrived_.notify_all();
            break;
        }
        AVFrame* bgr = av_frame_alloc();
        bgr->format = AV_PIX_FMT_BGR24;
        bgr->width = options_.width;
        bgr->height = options_.height;
        av_frame_get_buffer(bgr, 0);
        DrawPattern(bgr, n);
        AVFrame* out = bgr;
        if (sws) {
            out = av_frame_alloc();
            out->format = options_.pixelFormat;
            out->width = options_.width;
            out->height = options_.height;
            av_frame_get_buffer(out, 0);
            sws_scale_frame(sws, out, bgr);
            av_frame_free(&bgr);
        }
        SourceFrame frame;
        frame.frame = std::shared_ptr<const AVFrame>(out, [](const AVFrame* f) {
            auto* p = const_cast<AVFrame*>(f);
            av_frame_free(&p);
        });
        frame.number = n;
        frame.steadyMicros = NowMicros();
        // The scheduled time, even for a frame handed over late; steadyMicros above holds the real
        // handover time.
        frame.sourceMicros = taken;
        std::lock_guard lock(mutex_);
        latest_ = std::move(frame);
        arrived_.notify_all();
    }
    sws_freeContext(sws);
}

std::optional<SourceFrame> CaptureTestFeed::WaitNewer(std::int64_t after,
                                                      std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    bool ok = arrived_.wait_for(
        lock, timeout, [&] { return !failure_.empty() || (latest_ && latest_->number > after); });
    // A failure wins over a newer frame that is already there.
    if (!ok || !failure_.empty()) return std::nullopt;
    return latest_;
}

std::optional<SourceFrame> CaptureTestFeed::Latest() const {
    std::lock_guard lock(mutex_);
    return latest_;
}

std::string CaptureTestFeed::Failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

} // namespace glimra::vfw::testing
