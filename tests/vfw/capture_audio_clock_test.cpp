// The audio's sample clock as a capture's master: a frame goes where the audio heard the instant
// it was taken, and the capture's sound starts at the first frame's instant however late that
// frame was handed over; without a master the frames keep their own clock.
#include "vfw/engine/capture_rules.h"
#include "vfw/engine/engine_session.h"
#include "vfw/engine/engine_video_encoder.h"
#include "vfw/support/scripted_camera.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <ostream>
#include <vector>

namespace glimra::vfw::testing {
namespace {

constexpr DWORD kPeriodUs = 33'333; // 30/1
constexpr int kFrames = 300;        // 10 s
constexpr int kRate = 8000;
constexpr std::int64_t kFirstTakenUs = 1'000'000'000; // on the steady clock
constexpr std::int64_t kAudioBeganUs = kFirstTakenUs - 500'000;

// Frames taken at k / 30 s from kFirstTakenUs on the steady clock, each handed over `lateUs`
// after it was taken, all at once (no real time); `now` follows the newest handed over.
class ScriptedFeed final : public VideoFeed {
  public:
    ScriptedFeed(std::int64_t lateUs, std::atomic<std::int64_t>& now)
        : lateUs_(lateUs), now_(now), picture_(ScriptedPicture()) {}
    std::string SourceId() const override { return "scripted"; }
    VideoFormat Format() const override { return ScriptedCameraFormat(); }
    std::vector<VideoFormat> OfferedFormats() const override { return {Format()}; }
    std::optional<SourceFrame> WaitNewer(std::int64_t after, std::chrono::milliseconds) override {
        const std::int64_t k = after + 1;
        if (k >= kFrames) return std::nullopt;
        SourceFrame frame;
        frame.frame = picture_;
        frame.number = k;
        frame.sourceMicros = kFirstTakenUs + SlotsToMicros(k, {30, 1});
        frame.steadySource = true;
        frame.steadyMicros = frame.sourceMicros + lateUs_;
        now_ = frame.steadyMicros;
        return frame;
    }
    std::optional<SourceFrame> Latest() const override { return std::nullopt; }
    std::string Failure() const override { return {}; }

  private:
    const std::int64_t lateUs_;
    std::atomic<std::int64_t>& now_;
    std::shared_ptr<const AVFrame> picture_;
};

// 16-bit mono whose sample n holds n (mod 2^15), its clock `skewPpm` fast against the steady
// clock, everything up to `now` (and a second beyond, so a capture's end never waits) handed out.
class SkewedAudio final : public engine::AudioInput {
  public:
    SkewedAudio(double skewPpm, std::atomic<std::int64_t>& now)
        : perMicro_(kRate * (1 + skewPpm / 1e6) / 1e6), now_(now) {}
    void Take(std::vector<std::uint8_t>& out) override {
        const std::int64_t upTo = HeardBy(now_) + kRate;
        for (; taken_ < upTo; ++taken_) {
            const auto v = std::uint16_t(taken_ & 0x7FFF);
            out.push_back(std::uint8_t(v & 0xFF));
            out.push_back(std::uint8_t(v >> 8));
        }
    }
    std::optional<engine::AudioClockPoint> Clock() const override {
        const std::int64_t n = HeardBy(now_);
        return engine::AudioClockPoint{n, kAudioBeganUs + std::llround(double(n) / perMicro_), true};
    }
    std::string Failure() const override { return {}; }
    const PcmSpec& Format() const override { return format_; }

  private:
    std::int64_t HeardBy(std::int64_t steadyUs) const {
        return std::int64_t(double(steadyUs - kAudioBeganUs) * perMicro_);
    }
    const double perMicro_;
    std::atomic<std::int64_t>& now_;
    const PcmSpec format_{kRate, 1, 16};
    std::int64_t taken_ = 0;
};

struct ClockCase {
    const char* name;
    UINT master;
    double skewPpm;
    std::int64_t lateUs;
};

void PrintTo(const ClockCase& c, std::ostream* os) {
    *os << c.name;
}

class AudioClock : public ::testing::TestWithParam<ClockCase> {};

TEST_P(AudioClock, PlacesTheFramesAndStartsTheSound) {
    const ClockCase& c = GetParam();
    std::atomic<std::int64_t> now{kFirstTakenUs};
    ScriptedFeed feed(c.lateUs, now);
    CaptureRequest request;
    request.setup.dwRequestMicroSecPerFrame = kPeriodUs;
    request.setup.fCaptureAudio = TRUE;
    request.setup.AVStreamMaster = c.master;
    request.setup.wPercentDropForError = 100;
    std::vector<DWORD> times;
    int firstSample = -1;
    request.taps.video = [&](const std::uint8_t*, std::size_t, DWORD timeMs, bool) {
        times.push_back(timeMs);
    };
    request.taps.audio = [&](const std::uint8_t* data, std::size_t bytes) {
        if (firstSample < 0 && bytes >= 2) firstSample = data[0] | data[1] << 8;
    };
    int yields = 0;
    request.taps.yield = [&] { return ++yields < kFrames; };
    CaptureError error;
    auto dib = ScriptedTapEncoder(kPeriodUs, error);
    ASSERT_TRUE(dib) << error.text;
    CaptureCounters counters;
    engine::SessionCore core(feed, request, counters, nullptr,
                             std::make_unique<SkewedAudio>(c.skewPpm, now), std::move(dib));
    core.MarkRunning();
    core.Run(nullptr);
    EXPECT_TRUE(core.TakeErrors().empty());

    // Frame k was heard by the audio at sample k / 30 s * rate * (1 + skew): with the audio as
    // master it lies there in the file; without, at its own k / 30 s.
    const double stretch = c.master == AVSTREAMMASTER_AUDIO ? 1 + c.skewPpm / 1e6 : 1;
    ASSERT_EQ(times.size(), std::size_t(kFrames));
    for (int k = 0; k < kFrames; k += 29) {
        const std::int64_t slot = std::llround(k * stretch);
        EXPECT_EQ(times[std::size_t(k)], DWORD(SlotsToMicros(slot, {30, 1}) / 1000))
            << "frame " << k;
    }
    // The sound starts with the sample taken when the first frame was: within a sample, and
    // what reckoning back over the hand-over at the nominal rate misses of a skewed clock.
    const double atFirstFrame =
        double(kFirstTakenUs - kAudioBeganUs) * kRate * (1 + c.skewPpm / 1e6) / 1e6;
    EXPECT_NEAR(firstSample, atFirstFrame, 1.0 + double(c.lateUs) * kRate * c.skewPpm / 1e12);
    EXPECT_EQ(std::int64_t(counters.waveSamples),
              SlotsToSamples(std::int64_t(counters.frames), {30, 1}, kRate));
}

const ClockCase kClockCases[] = {
    {"audio_master_on_a_clock_in_step", AVSTREAMMASTER_AUDIO, 0, 0},
    {"audio_master_frames_handed_over_late", AVSTREAMMASTER_AUDIO, 0, 50'000},
    {"audio_master_follows_a_fast_audio_clock", AVSTREAMMASTER_AUDIO, 10'000, 50'000},
    {"no_master_keeps_the_frames_own_clock", AVSTREAMMASTER_NONE, 10'000, 50'000},
};
INSTANTIATE_TEST_SUITE_P(Cases, AudioClock, ::testing::ValuesIn(kClockCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace glimra::vfw::testing
