// A camera streaming at a whole multiple k of the capture's rate: the capture takes every k-th
// frame of the camera's own count from its first frame, slot after slot; a frame it would have
// taken that never came is a dropped slot, one between those taken is no drop. With the audio as
// master the same frames are taken, placed where the audio heard them.
#include "vfw/engine/capture_rules.h"
#include "vfw/engine/engine_session.h"
#include "vfw/engine/engine_video_encoder.h"
#include "vfw/support/scripted_camera.h"

#include <gmock/gmock.h>

#include <atomic>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <vector>

namespace glimra::vfw::testing {
namespace {

constexpr std::int64_t kFirstSequence = 100;
constexpr int kCameraFrames = 150; // 5 s at 30 fps, more than any capture here takes
constexpr std::int64_t kFirstTakenUs = 1'000'000'000;
constexpr int kRate = 8000;

// The scripted camera's frames as its count numbers them, from kFirstSequence, less the
// `missing` ones; each frame's bytes all hold its sequence (mod 256). `now` follows the newest.
class CountingFeed final : public VideoFeed {
  public:
    // From frame `startsOver` on (if any) the camera is one opened anew, as after an unplug: its
    // count starts again from 0, and Returns() says so.
    CountingFeed(const std::set<std::int64_t>& missing, std::atomic<std::int64_t>& now,
                 std::int64_t startsOver = -1)
        : now_(now), startsOver_(startsOver) {
        for (std::int64_t s = kFirstSequence; s < kFirstSequence + kCameraFrames; ++s)
            if (!missing.count(s)) sequences_.push_back(s);
    }
    std::string SourceId() const override { return "counting"; }
    VideoFormat Format() const override { return ScriptedCameraFormat(); }
    std::vector<VideoFormat> OfferedFormats() const override { return {Format()}; }
    std::optional<SourceFrame> WaitNewer(std::int64_t after, std::chrono::milliseconds) override {
        const std::int64_t number = after + 1;
        if (number >= std::int64_t(sequences_.size())) return std::nullopt;
        const std::int64_t sequence = sequences_[std::size_t(number)];
        SourceFrame frame;
        frame.frame = ScriptedPicture(int(sequence & 0xFF));
        frame.number = number;
        frame.sequence = sequence;
        if (startsOver_ >= 0 && sequence >= startsOver_) {
            frame.sequence = sequence - startsOver_;
            returns_ = 1;
        }
        frame.sourceMicros = kFirstTakenUs + SlotsToMicros(sequence - kFirstSequence, {30, 1});
        frame.steadySource = true;
        frame.steadyMicros = frame.sourceMicros + 2'000;
        now_ = frame.steadyMicros;
        return frame;
    }
    std::optional<SourceFrame> Latest() const override { return std::nullopt; }
    std::string Failure() const override { return {}; }
    std::int64_t Returns() const override { return returns_; }

  private:
    std::vector<std::int64_t> sequences_;
    std::atomic<std::int64_t>& now_;
    const std::int64_t startsOver_;
    std::int64_t returns_ = 0;
};

// 16-bit mono on a clock in step with the steady clock, settled, everything up to `now` and a
// second beyond handed out (so a capture's end never waits).
class InStepAudio final : public engine::AudioInput {
  public:
    explicit InStepAudio(std::atomic<std::int64_t>& now) : now_(now) {}
    void Take(std::vector<std::uint8_t>& out) override {
        const std::int64_t upTo = HeardBy(now_) + kRate;
        out.resize(out.size() + std::size_t(upTo - taken_) * 2, 0);
        taken_ = upTo;
    }
    std::optional<engine::AudioClockPoint> Clock() const override {
        const std::int64_t n = HeardBy(now_);
        return engine::AudioClockPoint{n, kBeganUs + n * 1'000'000 / kRate, true};
    }
    std::string Failure() const override { return {}; }
    const PcmSpec& Format() const override { return format_; }

  private:
    static constexpr std::int64_t kBeganUs = kFirstTakenUs - 500'000;
    static std::int64_t HeardBy(std::int64_t steadyUs) {
        return (steadyUs - kBeganUs) * kRate / 1'000'000;
    }
    std::atomic<std::int64_t>& now_;
    const PcmSpec format_{kRate, 1, 16};
    std::int64_t taken_ = 0;
};

struct CountCase {
    const char* name;
    DWORD periodUs;
    std::int64_t k; // camera frames a slot
    bool audioMaster;
    std::set<std::int64_t> missing; // camera frames that never came
    std::set<std::int64_t> emptySlots;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class CameraCount : public ::testing::TestWithParam<CountCase> {};

// A 2 s capture of `feed`: the slots written, each with its frame's sequence (mod 256).
std::map<std::int64_t, int> Capture(VideoFeed& feed, std::atomic<std::int64_t>& now,
                                    DWORD periodUs, bool audioMaster, CaptureCounters& counters) {
    CaptureRequest request;
    request.setup.dwRequestMicroSecPerFrame = periodUs;
    request.setup.fLimitEnabled = TRUE;
    request.setup.wTimeLimit = 2;
    request.setup.wPercentDropForError = 100;
    request.setup.fCaptureAudio = audioMaster;
    request.setup.AVStreamMaster = audioMaster ? AVSTREAMMASTER_AUDIO : AVSTREAMMASTER_NONE;
    const AVRational rate = FramePeriod(periodUs).Rate();
    std::map<std::int64_t, int> written; // slot: the sequence (mod 256) of its frame
    request.taps.video = [&](const std::uint8_t* data, std::size_t bytes, DWORD timeMs, bool) {
        const std::int64_t slot = std::llround(timeMs / 1000.0 * rate.num / rate.den);
        EXPECT_FALSE(written.count(slot)) << "slot " << slot << " written twice";
        if (bytes > 0) written[slot] = data[0];
    };
    CaptureError error;
    auto dib = ScriptedTapEncoder(periodUs, error);
    EXPECT_TRUE(dib) << error.text;
    if (!dib) return written;
    std::unique_ptr<engine::AudioInput> audio;
    if (audioMaster) audio = std::make_unique<InStepAudio>(now);
    engine::SessionCore core(feed, request, counters, nullptr, std::move(audio), std::move(dib));
    core.MarkRunning();
    core.Run(nullptr);
    EXPECT_TRUE(core.TakeErrors().empty());
    return written;
}

TEST_P(CameraCount, EveryKthFrameOfTheCameraFillsASlotAndOnlyTakenOnesMissingAreDrops) {
    const CountCase& c = GetParam();
    std::atomic<std::int64_t> now{kFirstTakenUs};
    CountingFeed feed(c.missing, now);
    CaptureCounters counters;
    auto written = Capture(feed, now, c.periodUs, c.audioMaster, counters);

    const std::int64_t slotCount = std::llround(2e6 / c.periodUs);
    EXPECT_EQ(std::int64_t(counters.frames), slotCount);
    EXPECT_EQ(std::int64_t(counters.dropped), std::int64_t(c.emptySlots.size()));
    for (std::int64_t slot = 0; slot < slotCount; ++slot) {
        SCOPED_TRACE(::testing::Message() << "slot " << slot);
        if (c.emptySlots.count(slot)) {
            EXPECT_FALSE(written.count(slot));
        } else {
            ASSERT_TRUE(written.count(slot));
            EXPECT_EQ(written[slot], int((kFirstSequence + slot * c.k) & 0xFF));
        }
    }
}

// Frames are counted from 100: with k = 2 the capture takes 100, 102, 104, ...
const CountCase kCountCases[] = {
    {"own_rate_each_frame", 33'333, 1, false, {104, 107}, {4, 7}},
    {"15_of_30_every_second", 66'667, 2, false, {104, 107}, {2}},
    {"15_of_30_from_whole_microseconds", 66'666, 2, false, {104, 107}, {2}},
    {"10_of_30_every_third", 100'000, 3, false, {106, 110, 111}, {2}},
    {"7_5_of_30_every_fourth", 133'333, 4, false, {108, 113, 114, 115}, {2}},
    {"15_of_30_audio_master", 66'667, 2, true, {104, 107}, {2}},
};
INSTANTIATE_TEST_SUITE_P(Rates, CameraCount, ::testing::ValuesIn(kCountCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A camera opened anew during the capture counts from 0 again: its first frame then goes where
// its clock says (frame 131, 1.033 s in, to slot 16), and every second frame after it follows.
TEST(CameraCount, ACameraThatCountsAnewKeepsTakingEveryKthFrameFromWhereItsClockPutsIt) {
    std::atomic<std::int64_t> now{kFirstTakenUs};
    CountingFeed feed({}, now, 131);
    CaptureCounters counters;
    auto written = Capture(feed, now, 66'667, false, counters);
    EXPECT_EQ(counters.frames, 30u);
    EXPECT_EQ(counters.dropped, 0u);
    for (std::int64_t slot = 0; slot < 30; ++slot) {
        SCOPED_TRACE(::testing::Message() << "slot " << slot);
        ASSERT_TRUE(written.count(slot));
        EXPECT_EQ(written[slot], int((kFirstSequence + 2 * slot - (slot >= 16 ? 1 : 0)) & 0xFF));
    }
}

// Whole multiples by exact rates: k periods of the camera within 1 µs of the capture's (given in
// whole µs); a capture faster than the camera, or at no whole fraction of it, has none.
TEST(CaptureRules, ACaptureTakesEveryKthFrameOfACameraAtAWholeMultipleOfItsRate) {
    struct Case {
        AVRational camera;
        DWORD periodUs;
        std::int64_t k;
    };
    for (const Case c : {Case{{30, 1}, 66'667, 2}, Case{{30, 1}, 66'666, 2},
                         Case{{30, 1}, 100'000, 3}, Case{{30, 1}, 133'333, 4},
                         Case{{30, 1}, 33'333, 1}, Case{{30, 1}, 1'000'000, 30},
                         Case{{30000, 1001}, 66'733, 2}, Case{{30000, 1001}, 33'367, 1},
                         Case{{15, 1}, 66'667, 1}, Case{{60, 1}, 50'000, 3},
                         Case{{30, 1}, 50'000, 0}, Case{{30, 1}, 66'700, 0},
                         Case{{30, 1}, 16'667, 0}, Case{{15, 1}, 33'333, 0},
                         Case{{30000, 1001}, 66'667, 0}, Case{{0, 1}, 66'667, 0},
                         Case{{30, 0}, 66'667, 0}, Case{{1, 600}, 600'000'000, 1}}) {
        SCOPED_TRACE(::testing::Message() << c.camera.num << "/" << c.camera.den << " at "
                                          << c.periodUs << " us");
        EXPECT_EQ(SourceFramesPerSlot(c.camera, FramePeriod(c.periodUs).Rate()), c.k);
    }
}

} // namespace
} // namespace glimra::vfw::testing
