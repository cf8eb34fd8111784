// The bridge driver's sources, opened through FFmpeg's device input.
#include "vfw/drivers/video_feed.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <cstring>

using namespace glimra::vfw;
using ::testing::HasSubstr;

namespace {

// Opens the test pattern and reports why if it can't. A function that returns a value cannot use
// ASSERT_TRUE, so callers have to check the pointer before using it.
std::unique_ptr<VideoFeed> Pattern(VideoFormat want = {}) {
    std::string error;
    auto feed = OpenVideoFeed("testpattern", want, error);
    EXPECT_TRUE(feed) << error;
    return feed;
}

// Collects 16 frames first and compares them afterwards, so that the checks do not slow the
// reading and cause frames to be missed.
TEST(TestPattern, FramesMoveAndCarryTheirConsecutiveNumbers) {
    auto feed = Pattern();
    ASSERT_TRUE(feed);
    const VideoFormat f = feed->Format();
    EXPECT_EQ(f.width, 160);
    EXPECT_EQ(f.height, 120);
    EXPECT_EQ(f.pixelFormat, AV_PIX_FMT_BGR24);
    // Compares the values of the fractions, so 30/2 would pass as well as 15/1.
    EXPECT_EQ(av_cmp_q(f.frameRate, AVRational{15, 1}), 0);

    std::vector<SourceFrame> frames;
    // Lower than any frame number, so the first wait takes whatever frame comes first.
    std::int64_t last = -1;
    while (frames.size() < 16) {
        // Passing the last number back makes each wait return a later frame, never the same one
        // twice. No frame within 5 seconds gives an empty result, and the test stops with the
        // feed's reason.
        auto frame = feed->WaitNewer(last, std::chrono::seconds(5));
        ASSERT_TRUE(frame) << feed->Failure();
        last = frame->number;
        frames.push_back(*frame);
    }
    int skipped = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const AVFrame& av = *frames[i].frame;
        ASSERT_EQ(av.format, AV_PIX_FMT_BGR24);
        // The number painted into the picture must match the one delivered beside it. The line
        // size is passed separately because rows may be padded beyond width times 3 bytes.
        EXPECT_EQ(DecodeFrameNumber(av.data[0], av.width, av.height, av.linesize[0]),
                  frames[i].number);
        if (i == 0) continue;
        // Counts the gaps: number 7 followed by 9 adds 9 - 7 - 1 = 1, and direct neighbours add 0.
        skipped += static_cast<int>(frames[i].number - frames[i - 1].number - 1);
        const AVFrame& before = *frames[i - 1].frame;
        // The picture above the strip moves from frame to frame.
        bool moved = false;
        // Looks at the top 100 of 120 rows only, since the number strip below changes with each
        // frame and would hide a picture that stands still. Only the visible bytes of a row are
        // compared, not its padding.
        for (int y = 0; y < 100 && !moved; ++y)
            moved = std::memcmp(av.data[0] + std::ptrdiff_t(y) * av.linesize[0],
                                before.data[0] + std::ptrdiff_t(y) * before.linesize[0],
                                std::size_t(av.width) * 3) != 0;
        EXPECT_TRUE(moved) << "frame " << frames[i].number;
    }
    EXPECT_LE(skipped, 2) << "a slow test thread may miss a frame, not many";
    // Paced like a camera: 15 frames take about a second, not a burst.
    const double seconds = (frames.back().steadyMicros - frames.front().steadyMicros) / 1e6;
    // 16 frames span 15 intervals, which is 1 second at 15 a second, or 17/15 = 1.13 with two
    // frames skipped. The wide limits leave room for a busy machine.
    EXPECT_GT(seconds, 0.7);
    EXPECT_LT(seconds, 3.0);
}

TEST(TestPattern, OffersTheStandardSizesAndOpensAtTheOneAskedFor) {
    // Asks for a size, pixel format and rate that all differ from what Pattern() gives by default,
    // so that ignoring the request would show.
    auto feed = Pattern({320, 240, AV_PIX_FMT_YUYV422, {30, 1}});
    ASSERT_TRUE(feed);
    std::vector<std::pair<int, int>> sizes;
    for (const VideoFormat& f : feed->OfferedFormats())
        sizes.emplace_back(f.width, f.height);
    // A source may offer more sizes than these four.
    EXPECT_THAT(sizes, ::testing::IsSupersetOf({std::pair{160, 120}, std::pair{320, 240},
                                                std::pair{640, 480}, std::pair{1280, 720}}));
    auto frame = feed->WaitNewer(-1, std::chrono::seconds(5));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->frame->width, 320);
    EXPECT_EQ(frame->frame->height, 240);
    EXPECT_EQ(frame->frame->format, AV_PIX_FMT_YUYV422);
    // The feed's own description must agree with the frames it delivers.
    EXPECT_EQ(feed->Format().pixelFormat, AV_PIX_FMT_YUYV422);
}

TEST(VideoSources, TheTestPatternIsAlwaysThereAndTheSettingChoosesTheStart) {
    const auto sources = ListVideoSources();
    ASSERT_FALSE(sources.empty());
    // The test pattern comes last, after whatever sources this machine has.
    EXPECT_EQ(sources.back().id, "testpattern");
    setenv("GLIMRA_VIDEO_SOURCE", "screen", 1);
    // Only the choice is tested; nothing is opened, so no X server is needed. The second setting
    // shows that the variable is read again on each call.
    EXPECT_EQ(DefaultVideoSource(), "screen");
    setenv("GLIMRA_VIDEO_SOURCE", "testpattern", 1);
    EXPECT_EQ(DefaultVideoSource(), "testpattern");
}

TEST(VideoSources, SourcesThatCannotOpenSayWhichAndWhy) {
    struct Case {
        const char* id;
        // A part of the message that tells the user which source failed, or what it lacked.
        const char* mentions;
    };
    const char* display = std::getenv("DISPLAY");
    // Copied before DISPLAY is removed, as the pointer from getenv need not stay valid after that.
    const std::string savedDisplay = display ? display : "";
    // Makes "screen" fail even on a machine with a desktop.
    unsetenv("DISPLAY");
    for (Case c : {Case{"v4l2:/dev/video-none", "/dev/video-none"}, Case{"screen", "DISPLAY"},
                   Case{"camera", "\"camera\""}}) {
        std::string error;
        EXPECT_FALSE(OpenVideoFeed(c.id, {}, error)) << c.id;
        EXPECT_THAT(error, HasSubstr(c.mentions)) << c.id;
    }
    if (!savedDisplay.empty()) setenv("DISPLAY", savedDisplay.c_str(), 1);
}

} // namespace
