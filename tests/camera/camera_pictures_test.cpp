// A Motion JPEG camera's frames are decoded only for someone who looks at them: a capture that
// writes the camera's packets gets them bare, while the preview and a grab get the newest
// frame's picture, never an older one kept from before. Frames the preview's next look will take
// are decoded as they arrive, so that the look finds the picture ready.
#include "camera/support/camera_test_util.h"

#include "vfw/drivers/video_feed.h"

#include <atomic>
#include <thread>

using namespace glimra::vfw;
using namespace glimra::vfw::camera_testing;

namespace {

using CameraPictures = CameraTest;
constexpr auto kWait = std::chrono::seconds(5);

TEST_F(CameraPictures, NobodyLookingLeavesFramesUndecodedAndALookGetsTheNewest) {
    SetUpCamera("format=mjpeg,size=320x240,fps=30");
    auto feed = OpenJpegFeed();
    ASSERT_TRUE(feed);
    std::int64_t last = -1;
    for (int i = 0; i < 8; ++i) {
        auto bare = feed->WaitNewerPacket(last, kWait);
        ASSERT_TRUE(bare) << "frame " << i;
        ASSERT_TRUE(bare->packet);
        EXPECT_FALSE(bare->frame) << "frame " << bare->number << " was decoded for nobody";
        EXPECT_GT(bare->number, last);
        last = bare->number;
    }
    // The preview's look: the newest frame's picture, not the first or none.
    auto shown = feed->Latest();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(shown->frame);
    EXPECT_GE(shown->number, last);
    EXPECT_EQ(shown->frame->width, 320);
    EXPECT_GE(JpegFrameNumber(std::vector<std::uint8_t>(
                  shown->packet->data, shown->packet->data + shown->packet->size)),
              0);
    // A grab's look (any frame will do) is as new, and frames after it come with pictures.
    auto grabbed = feed->WaitNewer(-1, kWait);
    ASSERT_TRUE(grabbed);
    ASSERT_TRUE(grabbed->frame);
    EXPECT_GE(grabbed->number, shown->number);
    last = grabbed->number;
    for (int i = 0; i < 5; ++i) {
        auto next = feed->WaitNewer(last, kWait);
        ASSERT_TRUE(next) << "picture " << i;
        ASSERT_TRUE(next->frame);
        EXPECT_GT(next->number, last);
        last = next->number;
    }
}

TEST_F(CameraPictures, LooksAtEachFrameGoForwardPastADamagedOne) {
    SetUpCamera("format=mjpeg,size=320x240,fps=30,fault=corrupt@10");
    auto feed = OpenJpegFeed();
    ASSERT_TRUE(feed);
    std::int64_t last = -1;
    std::optional<SourceFrame> shown;
    for (int i = 0; i < 40; ++i) {
        auto bare = feed->WaitNewerPacket(last, kWait);
        ASSERT_TRUE(bare) << "frame " << i;
        last = bare->number;
        auto look = feed->Latest();
        ASSERT_TRUE(!shown || look) << "a look after a picture always has one";
        if (!look) continue;
        ASSERT_TRUE(look->frame);
        if (shown) {
            EXPECT_GE(look->number, shown->number) << "the look never goes back";
        }
        shown = look;
    }
    ASSERT_TRUE(shown);
    EXPECT_GT(shown->number, 10);
}

struct LookCase {
    const char* name;
    int lookEveryMs;    // how often a preview calls Latest
    bool twice;         // each look calls it twice (a pump and a timer in the same turn)
    int minAheadPercent; // of the frames arriving decoded
    int maxAheadPercent;
};

void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class PreviewLooks : public CameraTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(PreviewLooks, FramesTheNextLookTakesArriveDecoded) {
    const LookCase& c = GetParam();
    SetUpCamera("format=mjpeg,size=320x240,fps=30");
    auto feed = OpenJpegFeed();
    ASSERT_TRUE(feed);
    std::atomic<bool> done{false};
    std::thread preview([&] {
        while (!done) {
            feed->Latest();
            if (c.twice) feed->Latest();
            std::this_thread::sleep_for(std::chrono::milliseconds(c.lookEveryMs));
        }
    });
    std::int64_t last = -1;
    int frames = 0, ahead = 0;
    for (int i = 0; i < 55; ++i) {
        auto arrived = feed->WaitNewerPacket(last, kWait);
        if (!arrived) break;
        last = arrived->number;
        if (i < 10) continue; // the looks' rate is known after two of them
        ++frames;
        ahead += arrived->frame ? 1 : 0;
    }
    done = true;
    preview.join();
    ASSERT_EQ(frames, 45);
    EXPECT_GE(ahead * 100, c.minAheadPercent * frames) << ahead << " of " << frames;
    EXPECT_LE(ahead * 100, c.maxAheadPercent * frames) << ahead << " of " << frames;
}

// A camera at 30 frames a second: a preview looking more often than that takes every frame; one
// looking about every fifth frame takes about one in five, and the others stay undecoded. Two
// calls in one turn are one look.
const LookCase kLooks[] = {
    {"faster_than_the_camera", 10, false, 60, 100},
    {"every_fifth_frame", 170, false, 5, 50},
    {"every_fifth_frame_called_twice", 170, true, 5, 50},
};
INSTANTIATE_TEST_SUITE_P(Rates, PreviewLooks, ::testing::ValuesIn(kLooks),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
