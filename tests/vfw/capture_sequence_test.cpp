// Sequence capture into real AVI files, read back with FFmpeg's demuxer.
#include "vfw/engine/capture_engine.h"
#include "vfw/support/capture_avi_probe.h"
#include "vfw/support/capture_test_feed.h"
#include "vfw/support/capture_test_util.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

namespace glimra::vfw::testing {
namespace {

// Runs a capture to its end on the calling thread.
std::vector<CaptureError> RunToEnd(VideoFeed& feed, const CaptureRequest& request,
                                   CaptureCounters& counters) {
    CaptureError error{};
    auto session = StartCapture(feed, request, counters, error);
    if (!session) return {error};
    session->RunHere([] { return true; });
    return session->TakeErrors();
}

struct CodecCase {
    const char* encoder;
    const char* decodedAs;
    AVPixelFormat feedFormat;
};

class TimeLimitedCapture : public ::testing::TestWithParam<CodecCase> {};

// 2 s at 15 fps: 30 slots in the file's timeline, every counted frame in the file in order.
TEST_P(TimeLimitedCapture, WritesEveryCountedFrameInOrder) {
    const CodecCase c = GetParam();
    ScratchDir dir;
    CaptureTestFeed feed({.width = 160, .height = 120, .fps = 15, .pixelFormat = c.feedFormat});
    CaptureRequest request = SequenceRequest(dir.File("seq.avi"), 15, 2);
    request.codec.encoder = c.encoder;
    CaptureCounters counters;
    auto errors = RunToEnd(feed, request, counters);
    ASSERT_TRUE(errors.empty()) << errors[0].id << " " << errors[0].text;

    EXPECT_NEAR(double(counters.frames), 30.0, 1.0);
    EXPECT_FALSE(counters.capturing);
    EXPECT_GE(counters.elapsedMs, 1900u);
    AviInfo info = ProbeTestAvi(request.path);
    ASSERT_TRUE(info.opened) << info.error;
    EXPECT_EQ(info.format, "avi");
    ASSERT_TRUE(info.video.present);
    EXPECT_EQ(info.video.codec, c.decodedAs);
    EXPECT_EQ(info.video.width, 160);
    EXPECT_EQ(info.video.height, 120);
    EXPECT_NEAR(info.video.fps, 15.0, 0.01);
    EXPECT_EQ(info.video.framesDecoded, int(counters.frames - counters.dropped));
    EXPECT_EQ(CheckFrameSequence(info.video, counters.dropped), "");
    ASSERT_FALSE(info.video.timeSlots.empty());
    EXPECT_LT(info.video.timeSlots.back(), std::int64_t(counters.frames));
    EXPECT_FALSE(info.audio.present);
}

INSTANTIATE_TEST_SUITE_P(Codecs, TimeLimitedCapture,
                         ::testing::Values(CodecCase{"rawvideo", "rawvideo", AV_PIX_FMT_BGR24},
                                           // converted straight into bottom-up rows
                                           CodecCase{"rawvideo", "rawvideo", AV_PIX_FMT_YUV420P},
                                           CodecCase{"mjpeg", "mjpeg", AV_PIX_FMT_BGR24},
                                           CodecCase{"mjpeg", "mjpeg", AV_PIX_FMT_YUVJ420P}),
                         [](const auto& info) {
                             return std::string(info.param.encoder) + "_from_" +
                                    av_get_pix_fmt_name(info.param.feedFormat);
                         });

class RealFeedCapture : public ::testing::TestWithParam<const char*> {};

// The real test pattern through the engine: FFmpeg reads back every counted frame upright
// and in order (its strip reads only the right way up).
TEST_P(RealFeedCapture, FramesReadBackUprightAndInOrder) {
    ScratchDir dir;
    std::string why;
    auto feed = OpenVideoFeed("testpattern", {320, 240, AV_PIX_FMT_BGR24, {15, 1}}, why);
    ASSERT_TRUE(feed) << why;
    CaptureRequest request = SequenceRequest(dir.File("real.avi"), 15, 1);
    request.codec.encoder = GetParam();
    CaptureCounters counters;
    auto errors = RunToEnd(*feed, request, counters);
    ASSERT_TRUE(errors.empty()) << errors[0].text;
    AviInfo info = ProbeAvi(request.path, DecodeFrameNumber);
    ASSERT_TRUE(info.opened) << info.error;
    EXPECT_EQ(info.video.width, feed->Format().width);
    EXPECT_EQ(info.video.height, feed->Format().height);
    EXPECT_EQ(info.video.framesDecoded, int(counters.frames - counters.dropped));
    EXPECT_EQ(CheckFrameSequence(info.video, counters.dropped), "");
}

INSTANTIATE_TEST_SUITE_P(Codecs, RealFeedCapture, ::testing::Values("rawvideo", "mjpeg"));

// Uncompressed frames are classic BI_RGB bottom-up rows that FFmpeg shows upright.
TEST(CaptureFile, UncompressedFramesAreBottomUpDibRows) {
    ScratchDir dir;
    CaptureTestFeed feed({.width = 160, .height = 120, .fps = 15});
    CaptureRequest request = SequenceRequest(dir.File("dib.avi"), 15, 1);
    CaptureCounters counters;
    ASSERT_TRUE(RunToEnd(feed, request, counters).empty());
    AviInfo info = ProbeTestAvi(request.path);
    ASSERT_TRUE(info.opened) << info.error;
    EXPECT_EQ(info.video.codecTag, 0u); // BI_RGB
    ASSERT_GT(info.video.framesDecoded, 5);
    EXPECT_EQ(CheckFrameSequence(info.video, counters.dropped), "");

    // The first frame's first stored row is the image's bottom row: no strip there.
    FILE* f = std::fopen(request.path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<unsigned char> bytes(std::size_t(FileSize(request.path)));
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    const unsigned char tag[] = {'0', '0', 'd', 'c'}; // FFmpeg's muxer names every frame so
    // The first frame chunk (the index names the same id, with another size after it).
    const std::size_t size = 160u * 3 * 120;
    auto chunk = bytes.begin();
    for (;; ++chunk) {
        chunk = std::search(chunk, bytes.end(), std::begin(tag), std::end(tag));
        ASSERT_NE(chunk, bytes.end());
        if (std::size_t(chunk[4] | chunk[5] << 8 | chunk[6] << 16) == size) break;
    }
    const unsigned char* rows = &*chunk + 8;
    EXPECT_EQ(ReadTestStrip(rows, 160, 120, 160 * 3), -1) << "top row stored first";
    std::vector<unsigned char> upright(size);
    for (int y = 0; y < 120; ++y)
        std::memcpy(&upright[std::size_t(y) * 480], rows + std::size_t(119 - y) * 480, 480);
    EXPECT_EQ(ReadTestStrip(upright.data(), 160, 120, 480), info.video.numbers[0]);
}

struct AudioCase {
    DWORD rate;
    WORD bits;
    WORD channels;
    const char* codec;
};

class AudioCapture : public ::testing::TestWithParam<AudioCase> {};

// The tone goes in as PCM of the requested format, as long as the video.
TEST_P(AudioCapture, PcmStreamOfTheSetFormatAsLongAsTheVideo) {
    const AudioCase c = GetParam();
    ScratchDir dir;
    CaptureTestFeed feed({.width = 160, .height = 120, .fps = 15});
    CaptureRequest request = SequenceRequest(dir.File("av.avi"), 15, 2);
    request.setup.fCaptureAudio = TRUE;
    request.audioFormat = Pcm(c.rate, c.bits, c.channels);
    CaptureCounters counters;
    auto errors = RunToEnd(feed, request, counters);
    ASSERT_TRUE(errors.empty()) << errors[0].id << " " << errors[0].text;

    AviInfo info = ProbeTestAvi(request.path);
    ASSERT_TRUE(info.opened) << info.error;
    ASSERT_TRUE(info.audio.present);
    EXPECT_EQ(info.audio.codec, c.codec);
    EXPECT_EQ(info.audio.rate, int(c.rate));
    EXPECT_EQ(info.audio.bits, int(c.bits));
    EXPECT_EQ(info.audio.channels, int(c.channels));
    const double seconds = counters.frames * 66667 / 1e6;
    EXPECT_NEAR(double(info.audio.samples), seconds * c.rate, 0.1 * c.rate);
    EXPECT_EQ(info.audio.samples, std::int64_t(counters.waveSamples));
    EXPECT_EQ(info.video.framesDecoded, int(counters.frames - counters.dropped));
}

INSTANTIATE_TEST_SUITE_P(Formats, AudioCapture,
                         ::testing::Values(AudioCase{11025, 8, 1, "pcm_u8"},
                                           AudioCase{22050, 16, 2, "pcm_s16le"},
                                           AudioCase{48000, 16, 1, "pcm_s16le"}),
                         [](const auto& info) {
                             return std::to_string(info.param.rate) + "Hz_" +
                                    std::to_string(info.param.bits) + "bit_" +
                                    std::to_string(info.param.channels) + "ch";
                         });

enum class Ending { Stop, Abort, Destroy, AbortKeys };

class EndedCapture : public ::testing::TestWithParam<Ending> {};

// However a capture without a time limit ends, the file is complete and holds every frame
// that was counted.
TEST_P(EndedCapture, LeavesACompleteFileWithEveryCountedFrame) {
    const Ending ending = GetParam();
    ScratchDir dir;
    CaptureTestFeed feed({.width = 160, .height = 120, .fps = 15});
    CaptureRequest request = SequenceRequest(dir.File("end.avi"), 15, 0);
    request.setup.fYield = ending != Ending::AbortKeys;
    request.setup.fCaptureAudio = TRUE;
    request.audioFormat = Pcm(22050, 16, 1);
    CaptureCounters counters;
    CaptureError error{};
    auto session = StartCapture(feed, request, counters, error);
    ASSERT_TRUE(session) << error.text;
    if (ending == Ending::AbortKeys) {
        int pumps = 0;
        session->RunHere([&] {
            ++pumps;
            return counters.frames < 12;
        });
        EXPECT_GT(pumps, 12);
    } else {
        session->RunOnThread();
        ASSERT_TRUE(WaitFor([&] { return counters.frames >= 12; }));
        EXPECT_TRUE(counters.capturing);
        EXPECT_TRUE(session->Running());
        if (ending == Ending::Stop) session->Stop();
        if (ending == Ending::Abort) session->Abort();
        if (ending == Ending::Destroy) session.reset();
        if (session) {
            session->Join();
            EXPECT_FALSE(session->Running());
            EXPECT_TRUE(session->TakeErrors().empty());
        }
    }
    EXPECT_FALSE(counters.capturing);
    AviInfo info = ProbeTestAvi(request.path);
    ASSERT_TRUE(info.opened) << info.error;
    EXPECT_GE(counters.frames, 12u);
    EXPECT_EQ(info.video.framesDecoded, int(counters.frames - counters.dropped));
    EXPECT_EQ(CheckFrameSequence(info.video, counters.dropped), "");
    ASSERT_TRUE(info.audio.present);
    EXPECT_EQ(info.audio.samples, std::int64_t(counters.waveSamples));
    const double expected = counters.frames * 66667 / 1e6 * 22050;
    if (ending == Ending::Abort)
        EXPECT_LE(double(info.audio.samples), expected + 1); // what was written, no more
    else
        EXPECT_NEAR(double(info.audio.samples), expected, 0.1 * 22050);
}

INSTANTIATE_TEST_SUITE_P(Endings, EndedCapture,
                         ::testing::Values(Ending::Stop, Ending::Abort, Ending::Destroy,
                                           Ending::AbortKeys),
                         [](const auto& info) {
                             switch (info.param) {
                             case Ending::Stop:
                                 return "Stop";
                             case Ending::Abort:
                                 return "Abort";
                             case Ending::Destroy:
                                 return "Destroy";
                             case Ending::AbortKeys:
                                 return "AbortKeys";
                             }
                             return "";
                         });

// The owner may destroy a session from within its pump (its window going away): the capture
// ends there and its file is complete.
TEST(CaptureEnd, SessionDestroyedFromItsOwnPumpFinishesTheFile) {
    ScratchDir dir;
    CaptureTestFeed feed({.width = 160, .height = 120, .fps = 15});
    CaptureRequest request = SequenceRequest(dir.File("gone.avi"), 15, 0);
    CaptureCounters counters;
    CaptureError error{};
    auto session = StartCapture(feed, request, counters, error);
    ASSERT_TRUE(session) << error.text;
    DWORD framesAtEnd = 0;
    session->RunHere([&] {
        if (counters.frames < 10) return true;
        framesAtEnd = counters.frames;
        session.reset();
        return false;
    });
    EXPECT_FALSE(session);
    AviInfo info = ProbeTestAvi(request.path);
    ASSERT_TRUE(info.opened) << info.error;
    EXPECT_GE(info.video.framesDecoded, int(framesAtEnd - counters.dropped));
    EXPECT_EQ(CheckFrameSequence(info.video, counters.dropped), "");
}

// A source that fails mid-capture is reported as a driver error; what was captured stays.
TEST(CaptureFailures, SourceFailureEndsTheCaptureKeepingItsFrames) {
    ScratchDir dir;
    CaptureTestFeed feed({.width = 160, .height = 120, .fps = 15, .failAfter = 10});
    CaptureRequest request = SequenceRequest(dir.File("fail.avi"), 15, 5);
    CaptureCounters counters;
    auto errors = RunToEnd(feed, request, counters);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].id, IDS_CAP_DRIVER_ERROR);
    EXPECT_NE(errors[0].text.find("unplugged"), std::string::npos) << errors[0].text;
    AviInfo info = ProbeTestAvi(request.path);
    ASSERT_TRUE(info.opened) << info.error;
    EXPECT_GT(info.video.framesDecoded, 0);
    EXPECT_LE(info.video.framesDecoded, 10);
    EXPECT_EQ(info.video.framesDecoded, int(counters.frames - counters.dropped));
}

// A source slower than the requested rate: the missing timeSlots count as dropped, keep the
// file's timeline, and exceeding wPercentDropForError is reported after the end.
TEST(CaptureFailures, DroppedFramesKeepTheTimelineAndAreReported) {
    ScratchDir dir;
    CaptureTestFeed feed({.width = 160, .height = 120, .fps = 5});
    CaptureRequest request = SequenceRequest(dir.File("drop.avi"), 15, 2);
    request.setup.wPercentDropForError = 10;
    CaptureCounters counters;
    auto errors = RunToEnd(feed, request, counters);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].id, IDS_CAP_STAT_FRAMESDROPPED);
    EXPECT_NE(errors[0].text.find(std::to_string(counters.dropped)), std::string::npos);
    EXPECT_GE(counters.dropped, 15u);
    AviInfo info = ProbeTestAvi(request.path);
    ASSERT_TRUE(info.opened) << info.error;
    EXPECT_EQ(info.video.framesDecoded, int(counters.frames - counters.dropped));
    EXPECT_EQ(CheckFrameSequence(info.video, counters.dropped), "");
    // The timeSlots between the frames are kept: the last frame sits near the 2 s mark.
    ASSERT_FALSE(info.video.timeSlots.empty());
    EXPECT_GE(info.video.timeSlots.back(), 24);
}

// A frame handed over late, but before the next one, is no drop: the timeline follows the
// time the source took each frame at, not when it arrived.
TEST(CaptureFailures, FramesHandedOverLateAreNoDrops) {
    ScratchDir dir;
    // Every fifth frame arrives two thirds of a period late.
    CaptureTestFeed feed({.fps = 15, .lateEvery = 5, .lateMicros = 45'000});
    CaptureRequest request = SequenceRequest(dir.File("late.avi"), 15, 2);
    CaptureCounters counters;
    auto errors = RunToEnd(feed, request, counters);
    ASSERT_TRUE(errors.empty()) << errors[0].text;
    EXPECT_NEAR(double(counters.frames), 30.0, 1.0);
    EXPECT_EQ(counters.dropped, 0u);
    AviInfo info = ProbeTestAvi(request.path);
    ASSERT_TRUE(info.opened) << info.error;
    EXPECT_EQ(info.video.framesDecoded, int(counters.frames));
    EXPECT_EQ(CheckFrameSequence(info.video, 0), "");
}

// Periods far outside what a source delivers are held to 1 ms .. 10 min, so the file's
// timeline neither explodes into empty chunks nor overflows.
TEST(CaptureFailures, ExtremeFramePeriodsAreHeldToBounds) {
    struct Case {
        DWORD period;
        DWORD maxSlots;
    };
    for (const Case c : {Case{1, 1100}, Case{0xFFFFFFFFu, 1}}) {
        SCOPED_TRACE(c.period);
        ScratchDir dir;
        CaptureTestFeed feed({.width = 160, .height = 120, .fps = 15});
        CaptureRequest request = SequenceRequest(dir.File("p.avi"), 15, 1);
        request.setup.dwRequestMicroSecPerFrame = c.period;
        CaptureCounters counters;
        auto errors = RunToEnd(feed, request, counters);
        ASSERT_TRUE(errors.empty()) << errors[0].text;
        EXPECT_LE(counters.frames, c.maxSlots);
        AviInfo info = ProbeTestAvi(request.path);
        ASSERT_TRUE(info.opened) << info.error;
        EXPECT_EQ(info.video.framesDecoded, int(counters.frames - counters.dropped));
    }
}

// A sender that has bounded the period already hands it over with the request: the capture and
// its file run at that period in effect, whatever the setup's own field asks.
TEST(CaptureFailures, APeriodInEffectCarriedWithTheRequestIsTheCapturesOwn) {
    ScratchDir dir;
    CaptureTestFeed feed({.width = 160, .height = 120, .fps = 15});
    CaptureRequest request = SequenceRequest(dir.File("carried.avi"), 15, 1);
    request.setup.dwRequestMicroSecPerFrame = 1; // alone, a timeline of 1000 slots a second
    request.period = FramePeriod(66'667);
    CaptureCounters counters;
    auto errors = RunToEnd(feed, request, counters);
    ASSERT_TRUE(errors.empty()) << errors[0].text;
    EXPECT_NEAR(double(counters.frames), 15.0, 1.0);
    AviInfo info = ProbeTestAvi(request.path);
    ASSERT_TRUE(info.opened) << info.error;
    EXPECT_NEAR(info.video.fps, 15.0, 0.01);
}

// Without a file the counters still run.
TEST(CaptureFile, CaptureWithoutAFileCountsFramesAndAudio) {
    ScratchDir dir;
    CaptureTestFeed feed({.width = 160, .height = 120, .fps = 15});
    CaptureRequest request = SequenceRequest("", 15, 1);
    request.setup.fCaptureAudio = TRUE;
    CaptureCounters counters;
    auto errors = RunToEnd(feed, request, counters);
    ASSERT_TRUE(errors.empty()) << errors[0].text;
    EXPECT_NEAR(double(counters.frames), 15.0, 1.0);
    EXPECT_NEAR(double(counters.waveSamples), 11025.0, 1200.0);
}

} // namespace
} // namespace glimra::vfw::testing
