// What a running capture hands to its taps: the video as it is stored, audio, and yielding.
#include "vfw/engine/capture_engine.h"
#include "vfw/support/capture_test_feed.h"
#include "vfw/support/capture_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace glimra::vfw::testing {
namespace {

// A copy of what one tap call delivered, so the frames can still be checked after the session is
// gone.
struct TappedFrame {
    std::vector<std::uint8_t> data;
    DWORD timeMs;
    bool key;
};

struct TapCase {
    const char* name;
    const char* encoder;
    bool toFile;
    AVPixelFormat feedFormat;
    bool dibRows; // else the compressor's own frames (JPEG pictures here)
};

// GoogleTest finds this overload by the argument's namespace and prints the case's name where it
// would otherwise dump the struct's bytes.
void PrintTo(const TapCase& c, std::ostream* os) {
    *os << c.name;
}

class CaptureVideoTap : public ::testing::TestWithParam<TapCase> {};

// Runs a one second capture on this thread, keeps each frame the tap gets, and compares them only
// once the session is destroyed. The number drawn into each test picture proves both the row order
// and the frame order.
TEST_P(CaptureVideoTap, GetsEachFrameAsTheCaptureStoresIt) {
    const TapCase& c = GetParam();
    constexpr int kWidth = 161, kHeight = 120; // rows of 483 bytes, padded to 484
    // Rounds a row up to a multiple of 4: 483 + 3 = 486, and clearing the low two bits gives 484.
    // The odd width matters, as 160 pixels make exactly 480 bytes and would leave no padding to
    // check.
    constexpr int kStride = (kWidth * 3 + 3) & ~3;
    ScratchDir dir;
    CaptureTestFeed feed(
        {.width = kWidth, .height = kHeight, .fps = 15, .pixelFormat = c.feedFormat});
    CaptureRequest request = SequenceRequest(c.toFile ? dir.File("tap.avi") : "", 15, 1);
    request.codec.encoder = c.encoder;
    std::vector<TappedFrame> frames;
    request.taps.video = [&](const std::uint8_t* data, std::size_t bytes, DWORD ms, bool key) {
        frames.push_back({std::vector<std::uint8_t>(data, data + bytes), ms, key});
    };
    CaptureCounters counters;
    CaptureError error{};
    auto session = StartCapture(feed, request, counters, error);
    ASSERT_TRUE(session) << error.text;
    session->RunHere([] { return true; });
    const auto errors = session->TakeErrors();
    ASSERT_TRUE(errors.empty()) << errors[0].text;
    session.reset(); // finishes the file: a compressor's last frames come then

    // The frame counter includes dropped slots, which have no picture, so the tap is expected to
    // be called once for each of the others.
    ASSERT_EQ(frames.size(), std::size_t(counters.frames - counters.dropped));
    // One second at 15 fps has about 15 slots; the lower bound leaves room for a few drops on a
    // busy machine.
    ASSERT_GE(frames.size(), 12u);
    std::int64_t last = -1;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const TappedFrame& f = frames[i];
        // Both encoders used here code each picture on its own, so no frame depends on an earlier
        // one.
        EXPECT_TRUE(f.key) << "frame " << i;
        if (i > 0) {
            EXPECT_GT(f.timeMs, frames[i - 1].timeMs) << "frame " << i;
        }
        // A JPEG picture begins with the bytes FF D8. It must also be smaller than the 484 * 120
        // bytes of plain rows, which shows that compressed data was handed over.
        if (!c.dibRows) {
            ASSERT_GE(f.data.size(), 4u);
            EXPECT_EQ(f.data[0], 0xFF) << "a JPEG picture, frame " << i;
            EXPECT_EQ(f.data[1], 0xD8) << "a JPEG picture, frame " << i;
            EXPECT_LT(f.data.size(), std::size_t(kStride) * kHeight);
            continue;
        }
        ASSERT_EQ(f.data.size(), std::size_t(kStride) * kHeight) << "frame " << i;
        std::vector<std::uint8_t> topDown(f.data.size());
        // Turns the bottom-up rows over for the strip reader: row 0 is copied from stored row 119,
        // row 119 from stored row 0.
        for (int y = 0; y < kHeight; ++y) {
            std::copy_n(f.data.begin() + std::ptrdiff_t(kHeight - 1 - y) * kStride, kStride,
                        topDown.begin() + std::ptrdiff_t(y) * kStride);
            EXPECT_EQ(f.data[std::size_t(y) * kStride + kStride - 1], 0) << "padding, row " << y;
        }
        const std::int64_t number = ReadTestStrip(topDown.data(), kWidth, kHeight, kStride);
        // Numbers may skip where a frame was dropped but must rise. Starting from -1 also rejects
        // an unreadable strip, which reads as -1.
        ASSERT_GT(number, last) << "frame " << i << " upright, in order";
        last = number;
    }
    if (c.toFile) {
        const AviInfo info = ProbeTestAvi(request.path);
        ASSERT_TRUE(info.opened) << info.error;
        EXPECT_EQ(info.video.framesDecoded, int(frames.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Captures, CaptureVideoTap,
    ::testing::Values(TapCase{"NoFileFromBgr", "rawvideo", false, AV_PIX_FMT_BGR24, true},
                      TapCase{"NoFileFromYuv", "rawvideo", false, AV_PIX_FMT_YUV420P, true},
                      // without a file the rows are DIB rows whatever the compressor
                      TapCase{"NoFileWithACompressor", "mjpeg", false, AV_PIX_FMT_BGR24, true},
                      TapCase{"UncompressedFile", "rawvideo", true, AV_PIX_FMT_YUV420P, true},
                      TapCase{"CompressedFile", "mjpeg", true, AV_PIX_FMT_BGR24, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The time limit of 10 s would allow about 150 slots, so it is the yield tap that ends this
// capture, after about 1.3 s.
TEST(CaptureTaps, AudioBlocksAddUpToTheSamplesCountedAndYieldFalseStops) {
    CaptureTestFeed feed({.width = 160, .height = 120, .fps = 15});
    CaptureRequest request = SequenceRequest("", 15, 10);
    request.setup.fCaptureAudio = TRUE;
    request.audioFormat = Pcm(11025, 16, 2);
    std::size_t bytes = 0, blocks = 0;
    request.taps.audio = [&](const std::uint8_t*, std::size_t n) {
        // 16 bits in 2 channels make 4 bytes per sample frame, and no block may split one.
        EXPECT_EQ(n % 4, 0u) << "whole sample frames";
        bytes += n;
        ++blocks;
    };
    int yields = 0;
    // True for calls 1 to 19 and false on the 20th.
    request.taps.yield = [&] { return ++yields < 20; };
    CaptureCounters counters;
    CaptureError error{};
    auto session = StartCapture(feed, request, counters, error);
    ASSERT_TRUE(session) << error.text;
    session->RunHere([] { return true; });
    session.reset();
    // Exactly 20 calls and 20 stored frames: yield runs once per stored frame, the frame before
    // the refusal still counts, and nothing is asked again after it.
    EXPECT_EQ(yields, 20);
    EXPECT_EQ(counters.frames - counters.dropped, 20u);
    EXPECT_GT(blocks, 1u);
    EXPECT_EQ(bytes, std::size_t(counters.waveSamples) * 4);
    // Audio follows the timeline, dropped slots included: 20 slots give 20 / 15 * 11025 = 14700
    // samples, give or take a tenth of a second.
    EXPECT_NEAR(double(counters.waveSamples), counters.frames / 15.0 * 11025, 11025 * 0.1);
}

} // namespace
} // namespace glimra::vfw::testing
