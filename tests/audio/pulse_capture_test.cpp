// Sequence captures through the capture window that record a private PulseAudio server's sine
// source, checked in the files with FFmpeg's demuxer.
#include "vfw/capture_ext.h"
#include "audio/support/audio_stream_probe.h"
#include "audio/support/pulse_server.h"
#include "audio/support/tone_measure.h"
#include "vfw/support/capture_avi_probe.h"
#include "vfw/support/window_test_util.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <stdexcept>

using namespace glimra::vfw;
using namespace glimra::vfw::window_testing;
using glimra::audio_testing::AudioStream;
using glimra::audio_testing::PulseServer;
using glimra::audio_testing::ReadAudioStream;

namespace {

// One server serves a whole suite, while each test gets its own window, folder and driver
// connection.
class PulseCapture : public CaptureWindowTest {
  protected:
    // Runs once for the tests on PulseCapture itself and once more for PulseFormats, which
    // inherits it.
    static void SetUpTestSuite() {
        try {
            server = std::make_unique<PulseServer>();
        } catch (const std::exception& e) {
            // Kept so that each test can fail in SetUp with the reason the server did not start.
            startError = e.what();
        }
    }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        ASSERT_TRUE(server) << startError;
        CaptureWindowTest::SetUp();
        server->Export();
        Send(WM_CAP_GLIMRA_SET_AUDIO_SOURCE, 0, server->AudioSource().c_str());
        // The capture file is named on drive C, and File() reads it back from this folder.
        setenv("GLIMRA_DRIVE_C", folder.Path().c_str(), 1);
        ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
        ASSERT_TRUE(Send(WM_CAP_FILE_SET_CAPTURE_FILE, 0, "C:\\Capture.avi"));
    }
    void TearDown() override {
        // The environment belongs to the process and would otherwise carry this test's folder into
        // the next one.
        unsetenv("GLIMRA_DRIVE_C");
        CaptureWindowTest::TearDown();
    }
    // A capture of `seconds` with audio, run to its end inside the message.
    void CaptureFor(int seconds) {
        CAPTUREPARMS p;
        // Read first, so that the fields not set below keep the window's own values.
        ASSERT_TRUE(Send(WM_CAP_GET_SEQUENCE_SETUP, sizeof p, &p));
        // Without yielding, the message returns after the capture, so the caller can read the file
        // and the status straight away.
        p.fYield = FALSE;
        p.fLimitEnabled = TRUE;
        p.wTimeLimit = UINT(seconds);
        p.fCaptureAudio = TRUE;
        p.wPercentDropForError = 100; // a loaded machine may drop frames; not this test's concern
        ASSERT_TRUE(Send(WM_CAP_SET_SEQUENCE_SETUP, sizeof p, &p));
        ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
        // A capture can report success and still have logged errors, so each entry fails the test.
        for (const auto& e : ErrorLog::All())
            ADD_FAILURE() << "error " << e.id << ": " << e.text;
    }
    std::string File() const { return folder.File("Capture.avi"); }

    static std::unique_ptr<PulseServer> server;
    static std::string startError;
    TempFolder folder;
};

std::unique_ptr<PulseServer> PulseCapture::server;
std::string PulseCapture::startError;

struct Format {
    WORD channels;
    DWORD rate;
    WORD bits;
};

// GoogleTest finds this by its name and argument type, and would otherwise print a failing
// parameter as raw bytes.
void PrintTo(const Format& f, std::ostream* os) {
    *os << f.rate << " Hz, " << f.bits << " bits, " << f.channels << " channel(s)";
}

class PulseFormats : public PulseCapture, public ::testing::WithParamInterface<Format> {};

// Each format the window takes is the file's audio format, and the file holds the sine in it.
TEST_P(PulseFormats, TheFileHoldsTheSineInTheFormatSet) {
    const Format f = GetParam();
    // Bytes of one sample across all channels: 2 channels of 16 bits make 4, so 44100 Hz needs
    // 176400 bytes a second.
    const WORD block = WORD(f.channels * f.bits / 8);
    PCMWAVEFORMAT pcm{{WAVE_FORMAT_PCM, f.channels, f.rate, f.rate * block, block}, f.bits};
    ASSERT_TRUE(Send(WM_CAP_SET_AUDIOFORMAT, sizeof pcm, &pcm));
    // Reading the format back shows that the window took it and did not keep an earlier one.
    WAVEFORMATEX back{};
    ASSERT_TRUE(Send(WM_CAP_GET_AUDIOFORMAT, sizeof back, &back));
    ASSERT_EQ(back.nSamplesPerSec, f.rate);
    ASSERT_EQ(back.nChannels, f.channels);
    ASSERT_EQ(back.wBitsPerSample, f.bits);

    CaptureFor(2);
    const CAPSTATUS s = Status();
    const AudioStream a = ReadAudioStream(File());
    ASSERT_TRUE(a.present) << a.error;
    // PCM in a WAVE format is unsigned at 8 bits and signed little-endian at 16, hence the two
    // FFmpeg codec names.
    EXPECT_EQ(a.codec, f.bits == 8 ? "pcm_u8" : "pcm_s16le");
    EXPECT_EQ(a.channels, f.channels);
    EXPECT_EQ(a.rate, int(f.rate));
    EXPECT_EQ(a.bits, f.bits);
    EXPECT_EQ(a.blockAlign, block);
    EXPECT_EQ(a.bytesPerSecond, std::int64_t(f.rate) * block);
    // The window's own count must match the file's, so that no samples are lost or added on the
    // way to it.
    EXPECT_EQ(a.Frames(), std::int64_t(s.dwCurrentWaveSamples));

    const auto video = glimra::vfw::testing::ProbeAvi(File(), nullptr).video;
    ASSERT_TRUE(video.present);
    EXPECT_NEAR(a.Seconds(), video.durationSeconds, 0.1);
    // Two streams that both broke off early would still agree with each other, so the length is
    // checked against the 2 seconds asked for as well.
    EXPECT_GT(video.durationSeconds, 1.5);

    // Channels are measured one by one, since a silent one would not show beside a good one.
    for (int c = 0; c < a.channels; ++c) {
        const auto& ch = a.samples[std::size_t(c)];
        SCOPED_TRACE("channel " + std::to_string(c));
        // Full scale would be 0.707; silence or a few stray samples stay far below.
        EXPECT_GT(glimra::audio_testing::Rms(ch), 0.1);
        // Pitch exposes a wrong rate or layout: samples taken at 22050 Hz but labelled 44100 would
        // sound at twice the frequency.
        EXPECT_NEAR(glimra::audio_testing::ToneFrequency(ch, a.rate), PulseServer::kSineHz,
                    PulseServer::kSineHz * 0.02);
    }
}

// Two widths, two channel counts and four rates make 16 formats, each a test of its own.
std::vector<Format> AllFormats() {
    std::vector<Format> all;
    for (WORD bits : {8, 16})
        for (WORD channels : {1, 2})
            for (DWORD rate : {11025, 22050, 44100, 48000})
                all.push_back({channels, rate, bits});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Accepted, PulseFormats, ::testing::ValuesIn(AllFormats()),
                         [](const ::testing::TestParamInfo<Format>& info) {
                             const Format& f = info.param;
                             // Gives names such as 44100Hz_16bit_stereo. GoogleTest wants them
                             // unique and made of letters, digits and underscores only.
                             return std::to_string(f.rate) + "Hz_" + std::to_string(f.bits) +
                                    "bit_" + (f.channels == 1 ? "mono" : "stereo");
                         });

// How far the audio that had arrived lagged the video slots written, seen from the taps.
struct Lag {
    // Static because the callbacks are plain functions and are handed no object. The test sets the
    // period and the rate before the capture, as Video calculates with both.
    static inline double periodSeconds = 0;
    static inline int rate = 0;
    static inline std::int64_t frames = 0, samples = 0;
    static inline double worst = 0, afterASecond = 0, atTheEnd = 0;
    static LRESULT Video(HWND, VIDEOHDR*) {
        ++frames;
        // Video time so far minus audio time so far. With a period of 0.1 s, 20 frames are 2.0 s;
        // 79380 samples at 44100 Hz are 1.8 s, so the lag is 0.2 s. It is negative when the sound
        // is ahead.
        atTheEnd = frames * periodSeconds - double(samples) / rate;
        // Overwritten by each frame of the first second, so the last one at or before 1.0 s stays.
        if (frames * periodSeconds <= 1.0) afterASecond = atTheEnd;
        // Starts at 0, so a run whose sound is always ahead reports 0.
        worst = std::max(worst, atTheEnd);
        return TRUE;
    }
    static LRESULT Wave(HWND, WAVEHDR* h) {
        // Four bytes are one sample of 16-bit stereo. This must match the format the test sets.
        samples += h->dwBytesRecorded / 4;
        return TRUE;
    }
};

// Over a minute the audio stream ends within 40 ms of the video stream.
TEST_F(PulseCapture, AMinuteOfCaptureKeepsTheAudioWithin40MsOfTheVideo) {
    PCMWAVEFORMAT pcm{{WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4}, 16};
    ASSERT_TRUE(Send(WM_CAP_SET_AUDIOFORMAT, sizeof pcm, &pcm));
    CAPTUREPARMS p;
    ASSERT_TRUE(Send(WM_CAP_GET_SEQUENCE_SETUP, sizeof p, &p));
    // Microseconds to seconds: 100000 becomes 0.1.
    Lag::periodSeconds = p.dwRequestMicroSecPerFrame / 1e6;
    Lag::rate = 44100;
    ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_VIDEOSTREAM, 0, reinterpret_cast<LPARAM>(&Lag::Video)));
    ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_WAVESTREAM, 0, reinterpret_cast<LPARAM>(&Lag::Wave)));

    CaptureFor(60);
    const CAPSTATUS s = Status();
    const AudioStream a = ReadAudioStream(File());
    ASSERT_TRUE(a.present) << a.error;
    const auto video = glimra::vfw::testing::ProbeAvi(File(), nullptr).video;
    ASSERT_TRUE(video.present);
    // Allows 3 seconds either way, 57 to 63. The strict limit is on the difference between the
    // streams, not on the length.
    EXPECT_NEAR(video.durationSeconds, 60.0, 60 * 0.05);
    EXPECT_EQ(a.Frames(), std::int64_t(s.dwCurrentWaveSamples));
    // Positive when the audio stream is the longer: 60.03 s of sound against 60.00 s of picture is
    // +30 ms, within the limit.
    const double drift = a.Seconds() - video.durationSeconds;
    // The lag's change from the first second to the last frame is how far the server's clock
    // ran from the video's; the file's streams end together however it ran.
    std::printf("video %.3f s, audio %.3f s, drift %+.1f ms; audio arriving behind the video: "
                "%.1f ms after a second, %.1f ms at the last frame, at most %.1f ms\n",
                video.durationSeconds, a.Seconds(), drift * 1000, Lag::afterASecond * 1000,
                Lag::atTheEnd * 1000, Lag::worst * 1000);
    // Puts the figure into GoogleTest's XML report, where it can be read even when the test
    // passes.
    RecordProperty("drift_ms", std::to_string(drift * 1000));
    EXPECT_LE(std::abs(drift), 0.040);
    EXPECT_GT(glimra::audio_testing::Rms(a.samples[0]), 0.1);
    // Half the tolerance of the format tests, measured over a minute of sound instead of two
    // seconds.
    EXPECT_NEAR(glimra::audio_testing::ToneFrequency(a.samples[0], a.rate), PulseServer::kSineHz,
                PulseServer::kSineHz * 0.01);
}

} // namespace
