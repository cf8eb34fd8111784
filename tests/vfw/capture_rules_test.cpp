// The capture window's bounds on the numbers it is given, each case at and just past a bound.
#include "vfw/engine/capture_rules.h"
#include "vfw/support/capture_test_util.h"

#include <gmock/gmock.h>

#include <climits>
#include <cstdint>

using namespace glimra::vfw;
using glimra::vfw::testing::Pcm;
using ::testing::HasSubstr;

namespace {

TEST(CaptureRules, AudioIsMonoOrStereoPcmOf8Or16BitsUpTo192kHzWithItsOwnBlockSize) {
    struct Case {
        WAVEFORMATEX format;
        bool taken;
        const char* why; // a piece of the error text
    };
    WAVEFORMATEX badBlock = Pcm(22050, 16, 2);
    badBlock.nBlockAlign = 2;
    WAVEFORMATEX badRate = Pcm(22050, 16, 2);
    badRate.nAvgBytesPerSec = 22050;
    WAVEFORMATEX notPcm = Pcm(11025, 8, 1);
    notPcm.wFormatTag = 2;
    const Case cases[] = {
        {Pcm(11025, 8, 1), true, ""},
        {Pcm(1000, 16, 2), true, ""},
        {Pcm(192000, 16, 2), true, ""},
        {Pcm(999, 8, 1), false, "999 Hz"},
        {Pcm(192001, 8, 1), false, "192001 Hz"},
        {Pcm(384000, 16, 2), false, "384000 Hz"},
        {Pcm(48000, 16, 3), false, "3 channel"},
        {Pcm(48000, 16, 8), false, "8 channel"},
        {Pcm(48000, 16, 0), false, "0 channel"},
        {Pcm(11025, 12, 1), false, "12 bits"},
        {Pcm(11025, 24, 1), false, "24 bits"},
        {badBlock, false, "block size 2"},
        {badRate, false, "byte rate 22050"},
        {notPcm, false, "tag 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const auto refused = CheckAudioFormat(c.format);
        EXPECT_EQ(!refused, c.taken);
        if (refused) {
            EXPECT_EQ(refused->id, IDS_CAP_WAVE_OPEN_ERROR);
            EXPECT_THAT(refused->text, HasSubstr(c.why));
        }
    }
    // The file writer holds its samples to the same bounds.
    EXPECT_FALSE(CheckPcmSamples(192000, 2, 16));
    EXPECT_TRUE(CheckPcmSamples(384000, 8, 16));
}

TEST(CaptureRules, TheFramePeriodInEffectIsHeldTo1msUpTo10Minutes) {
    struct Case {
        DWORD requested, inEffect;
    };
    for (const Case c : {Case{0, 66667}, Case{1, 1000}, Case{999, 1000}, Case{1000, 1000},
                         Case{66667, 66667}, Case{600'000'000, 600'000'000},
                         Case{600'000'001, 600'000'000}, Case{0xFFFFFFFFu, 600'000'000}}) {
        SCOPED_TRACE(c.requested);
        EXPECT_EQ(FramePeriod(c.requested).Micros(), c.inEffect);
        // Every period in effect gives a positive rate as a 32-bit rational.
        EXPECT_GT(int(FramePeriod(c.requested).Micros()), 0);
    }
}

// The file's rate (and the rate a source opens at for a capture) is the exact rate whose period
// rounds to the period in effect, else the period in effect's, reduced; n slots last n periods of
// that rate, not n rounded periods.
TEST(CaptureRules, TheFrameRateInEffectIsTheExactRateWhosePeriodRoundsToThePeriodInEffect) {
    struct Case {
        DWORD requested;
        AVRational rate;
    };
    for (const Case c : {Case{0, {15, 1}}, Case{66'667, {15, 1}}, Case{33'333, {30, 1}},
                         Case{33'334, {500'000, 16'667}}, Case{33'367, {30'000, 1001}},
                         Case{41'708, {24'000, 1001}}, Case{16'683, {60'000, 1001}},
                         Case{40'000, {25, 1}}, Case{1, {1000, 1}}, Case{12'345, {200'000, 2469}},
                         Case{1'000'000, {1, 1}}, Case{0xFFFFFFFFu, {1, 600}}}) {
        SCOPED_TRACE(c.requested);
        const AVRational rate = FramePeriod(c.requested).Rate();
        EXPECT_EQ(rate.num, c.rate.num);
        EXPECT_EQ(rate.den, c.rate.den);
    }
    // Ten minutes at 30 frames a second are 18000 slots, exactly.
    EXPECT_EQ(SlotsToMicros(18'000, FramePeriod(33'333).Rate()), 600'000'000);
    EXPECT_EQ(SlotsToSamples(18'000, FramePeriod(33'333).Rate(), 48'000), 28'800'000);
    EXPECT_EQ(SlotsToSamples(30'000, FramePeriod(33'367).Rate(), 48'000), 48'048'000);
}

TEST(CaptureRules, ASetupIsRefusedForAZeroPeriodTooManyAudioBuffersOrADropAbove100) {
    CAPTUREPARMS p{};
    p.dwRequestMicroSecPerFrame = 1;
    p.wPercentDropForError = 100;
    p.wNumAudioRequested = 10;
    EXPECT_TRUE(SetupAccepted(p)) << "a short period is taken, and held to bounds when used";
    CAPTUREPARMS zero = p;
    zero.dwRequestMicroSecPerFrame = 0;
    CAPTUREPARMS drop = p;
    drop.wPercentDropForError = 101;
    CAPTUREPARMS buffers = p;
    buffers.wNumAudioRequested = 11;
    for (const CAPTUREPARMS& bad : {zero, drop, buffers})
        EXPECT_FALSE(SetupAccepted(bad));
}

// The source's clock places a frame, unless the frame arrived more than a quarter of a second
// after it: then it is placed by its arrival and the slots in between are dropped.
TEST(CaptureRules, AFrameFallsIntoTheSlotOfItsSourceTimeUnlessItArrivesFarLater) {
    struct Case {
        std::int64_t takenUs, arrivedUs;
        DWORD periodUs;
        std::int64_t slot;
    };
    const Case cases[] = {
        {0, 0, 66667, 0},
        {66667 * 4, 66667 * 4 + 45'000, 66667, 4},       // handed over late: no drop
        {66667 * 4, 66667 * 4 + 250'000, 66667, 4},      // as late as is forgiven
        {1'000'000, 1'000'000 + 500'000, 66667, 19},     // (1.5 s - 0.25 s) / period
        {100'000, 1'100'000, 1000, 850},                 // a 1000 fps source a second behind
        {5'000'000, 1'000'000, 1000, 5000},              // a source clock ahead keeps its slot
        {0, 10'000'000, 600'000'000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.takenUs << " " << c.arrivedUs);
        EXPECT_EQ(FrameSlot(c.takenUs, c.arrivedUs, c.periodUs), c.slot);
    }
}

TEST(CaptureRules, PalettesHave1To256ColoursFrom1To30Frames) {
    for (LPARAM colours : {LPARAM(1), LPARAM(256)})
        EXPECT_FALSE(CheckPaletteColours(colours)) << colours;
    for (LPARAM colours : {LPARAM(0), LPARAM(-1), LPARAM(257), (LPARAM(1) << 32) + 16}) {
        const auto refused = CheckPaletteColours(colours);
        ASSERT_TRUE(refused) << colours;
        EXPECT_EQ(refused->id, IDS_CAP_NO_PALETTE_WARN);
        EXPECT_THAT(refused->text, HasSubstr("not " + std::to_string(colours)));
    }
    for (WPARAM frames : {WPARAM(1), WPARAM(30)})
        EXPECT_FALSE(CheckPaletteFrames(frames)) << frames;
    for (WPARAM frames : {WPARAM(0), WPARAM(31), WPARAM(-1)}) {
        const auto refused = CheckPaletteFrames(frames);
        ASSERT_TRUE(refused) << frames;
        EXPECT_THAT(refused->text, HasSubstr("1 to 30 frames"));
    }
}

TEST(CaptureRules, AVideoHeaderNamesAFrameOf32To8192By8To8192InOnePlane) {
    struct Case {
        LONG width, height;
        WORD planes;
        bool taken;
        int rows; // the height taken
    };
    const Case cases[] = {
        {32, 8, 1, true, 8},
        {8192, 8192, 1, true, 8192},
        {160, -120, 1, true, 120}, // rows stored top down
        {31, 120, 1, false, 0},
        {8193, 120, 1, false, 0},
        {-160, 120, 1, false, 0},
        {160, 7, 1, false, 0},
        {160, -8193, 1, false, 0},
        {160, INT_MIN, 1, false, 0}, // has no positive counterpart
        {INT_MIN, 120, 1, false, 0},
        {160, 120, 0, false, 0},
        {160, 120, 2, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " " << c.planes);
        BITMAPINFOHEADER h{};
        h.biSize = sizeof h;
        h.biWidth = c.width;
        h.biHeight = c.height;
        h.biPlanes = c.planes;
        int width = -1, height = -1;
        const auto refused = CheckVideoHeader(h, width, height);
        EXPECT_EQ(!refused, c.taken);
        if (refused) {
            EXPECT_EQ(refused->id, IDS_CAP_VIDEO_OPEN_ERROR);
            EXPECT_THAT(refused->text, HasSubstr(std::to_string(c.height)));
            EXPECT_EQ(width, -1) << "nothing is set for a refused header";
        } else {
            EXPECT_EQ(width, c.width);
            EXPECT_EQ(height, c.rows);
        }
    }
}

} // namespace
