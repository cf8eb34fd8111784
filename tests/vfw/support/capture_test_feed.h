// A video feed for the capture engine's tests: a moving pattern paced in real time that
// carries its frame number in a strip of blocks along the top, and can be told to fail.
#pragma once

#include "vfw/drivers/video_feed.h"
#include "vfw/support/capture_avi_probe.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace glimra::vfw::testing {

struct TestFeedOptions {
    int width = 160;
    int height = 120;
    int fps = 15;
    AVPixelFormat pixelFormat = AV_PIX_FMT_BGR24;
    // The source fails once this many frames were delivered (-1: never).
    std::int64_t failAfter = -1;
    // Every lateEvery-th frame is handed over lateMicros after the time it was taken at.
    int lateEvery = 0;
    std::int64_t lateMicros = 0;
};

class CaptureTestFeed final : public VideoFeed {
  public:
    explicit CaptureTestFeed(const TestFeedOptions& options);
    ~CaptureTestFeed() override;

    std::string SourceId() const override { return "capture-test-feed"; }
    VideoFormat Format() const override;
    std::vector<VideoFormat> OfferedFormats() const override { return {Format()}; }
    std::optional<SourceFrame> WaitNewer(std::int64_t after,
                                         std::chrono::milliseconds timeout) override;
    std::optional<SourceFrame> Latest() const override;
    std::string Failure() const override;

  private:
    void Run();

    TestFeedOptions options_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::optional<SourceFrame> latest_;
    std::string failure_;
    std::thread thread_;
};

// The frame number drawn by CaptureTestFeed into BGR24 top-down rows; -1 when it is not there.
std::int64_t ReadTestStrip(const std::uint8_t* bgr, int width, int height, int stride);
// A capture file of CaptureTestFeed's frames, each frame's number read from its strip.
AviInfo ProbeTestAvi(const std::string& path);

} // namespace glimra::vfw::testing
