// Sound and picture in step in the capture file: the camera flashes a frame and the private
// PulseAudio server hears a click at the same instants of CLOCK_MONOTONIC, every 2 s; the file's
// flashes and clicks are found and their offsets measured.
#include "audio/support/av_marks.h"
#include "audio/support/click_feeder.h"
#include "audio/support/pulse_server.h"
#include "camera/support/camera_test_util.h"
#include "vfw/capture_ext.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <ostream>
#include <sstream>

using namespace glimra::vfw;
using namespace glimra::vfw::camera_testing;
using glimra::audio_testing::AvMarks;
using glimra::audio_testing::ClickFeeder;
using glimra::audio_testing::PulseServer;

namespace {

// Must equal the flash=2000 of the cameras in kCases, and the expected count in the test divides
// by the same 2 s.
constexpr auto kMarkInterval = std::chrono::milliseconds(2000);
constexpr double kToleranceMs = 5;

struct SyncCase {
    const char* name;
    const char* camera;
    int seconds;
};

void PrintTo(const SyncCase& c, std::ostream* os) {
    *os << c.name;
}

// The server is started once for the suite and shared by its cases; each case makes its own feeder
// and camera.
class AvSync : public CameraTest, public ::testing::WithParamInterface<SyncCase> {
  protected:
    static void SetUpTestSuite() {
        try {
            server = std::make_unique<PulseServer>(PulseServer::Pipe::Source);
        } catch (const std::exception& e) {
            // Kept for the test's first assertion, which then fails with the server's own message.
            startError = e.what();
        }
    }
    static void TearDownTestSuite() { server.reset(); }

    static std::unique_ptr<PulseServer> server;
    static std::string startError;
};

std::unique_ptr<PulseServer> AvSync::server;
std::string AvSync::startError;

TEST_P(AvSync, EachClickLiesWithItsFlashFromStartToEnd) {
    ASSERT_TRUE(server) << startError;
    // Comes before the capture is set up, so that its audio client finds this server in the
    // environment.
    server->Export();
    // Local to the test, so it stops feeding before TearDownTestSuite takes the server away.
    ClickFeeder clicks(server->PipePath(), PulseServer::kPipeRate, kMarkInterval);
    SetUpCamera(GetParam().camera);
    ConnectAt(320, 240);
    ASSERT_TRUE(Send(WM_CAP_GLIMRA_SET_AUDIO_SOURCE, 0, server->PipeAudioSource().c_str()));
    // Mono at 48000 Hz with 2 bytes a sample makes 96000 bytes a second and a block of 2.
    PCMWAVEFORMAT pcm{{WAVE_FORMAT_PCM, 1, PulseServer::kPipeRate, 2 * PulseServer::kPipeRate, 2}, 16};
    ASSERT_TRUE(Send(WM_CAP_SET_AUDIOFORMAT, sizeof pcm, &pcm));
    SetUpCapture(30, GetParam().seconds);
    CAPTUREPARMS p{};
    // The structure is read first and written back with one field changed, so what SetUpCapture
    // set is kept.
    ASSERT_TRUE(Send(WM_CAP_GET_SEQUENCE_SETUP, sizeof p, &p));
    p.fCaptureAudio = TRUE;
    ASSERT_TRUE(Send(WM_CAP_SET_SEQUENCE_SETUP, sizeof p, &p));
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));

    const AvMarks marks = glimra::audio_testing::ReadAvMarks(CaptureFile());
    ASSERT_EQ(marks.error, "");
    EXPECT_EQ(marks.videoRateNum, 30);
    EXPECT_EQ(marks.videoRateDen, 1);
    const std::vector<double> offsets = glimra::audio_testing::OffsetsMs(marks);
    std::ostringstream line;
    for (double o : offsets) line << " " << std::round(o * 10) / 10;
    std::cout << "offsets (ms, sound after picture):" << line.str() << "\n";
    RecordProperty("offsets_ms", line.str());
    // A flash every 2 s, the first and last perhaps cut by the start and the end.
    const int expected = GetParam().seconds / 2;
    // A 30 s capture expects 15 marks and accepts 13; one of 12 s expects 6 and accepts 4.
    ASSERT_GE(int(offsets.size()), expected - 2) << marks.flashes.size() << " flashes, "
                                                 << marks.clicks.size() << " clicks";
    // OffsetsMs leaves out flashes without a click, so equal sizes prove that each has one and
    // that offsets[i] belongs to flashes[i] below.
    ASSERT_EQ(offsets.size(), marks.flashes.size());
    for (std::size_t i = 0; i < offsets.size(); ++i)
        EXPECT_LE(std::abs(offsets[i]), kToleranceMs) << "flash " << i << " at "
                                                      << marks.flashes[i] << " s";
    // Offsets alone would not show a track that runs on or ends early after the last mark.
    EXPECT_NEAR(marks.audioSeconds, marks.videoSeconds, 0.1);
}

// The second camera delivers its frames 50 ms late. Uncorrected, that would be ten times the
// tolerance, so this case passes only if the capture allows for the delay.
const SyncCase kCases[] = {
    {"camera_on_time", "format=mjpeg,size=320x240,fps=30,flash=2000", 30},
    {"camera_50ms_late", "format=mjpeg,size=320x240,fps=30,flash=2000,latency=50", 12},
};
INSTANTIATE_TEST_SUITE_P(Cameras, AvSync, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
