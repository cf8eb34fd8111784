// A camera that stalls, goes away or sends a damaged frame: reported, never waited on for good,
// and every capture ends with a complete file.
#include "camera/support/camera_test_util.h"

#include "vfw/support/capture_avi_probe.h"

#include <gmock/gmock.h>

#include <chrono>
#include <thread>

using namespace glimra::vfw;
using namespace glimra::vfw::camera_testing;
using glimra::vfw::window_testing::ErrorLog;
using glimra::vfw::window_testing::PumpFor;
using glimra::vfw::window_testing::PumpUntil;

namespace {

using CameraFaults = CameraTest;

// Frames of a capture file that hold data, and whether the file reads whole.
int FramesIn(const std::string& path, bool& readable) {
    const VideoPackets file = ReadVideoPackets(path);
    readable = file.opened;
    int frames = 0;
    for (const VideoPacket& p : file.packets)
        frames += !p.bytes.empty();
    return frames;
}

TEST_F(CameraFaults, AStalledPreviewKeepsItsLastFrameAndResumes) {
    SetUpCamera("format=mjpeg,size=320x240,fps=30,fault=stall@20:1500");
    RecordPreview();
    ConnectAt(320, 240);
    ASSERT_TRUE(Send(WM_CAP_SET_PREVIEWRATE, 20));
    ASSERT_TRUE(Send(WM_CAP_SET_PREVIEW, TRUE));
    // Frame 20 is the first after the stall; its strip reads 20 and later ones follow it.
    ASSERT_TRUE(PumpUntil([] {
        for (std::int64_t n : Shown())
            if (n >= 21 && n < 30) return true;
        return false;
    }));
    // While the camera was silent the window answered: the preview went on showing frames
    // below 20 and never a frame out of order.
    for (std::size_t i = 1; i < Shown().size(); ++i)
        if (Shown()[i] >= 0 && Shown()[i - 1] >= 0 && Shown()[i] < 30 && Shown()[i - 1] < 20) {
            EXPECT_GE(Shown()[i], Shown()[i - 1]);
        }
    EXPECT_TRUE(ErrorLog::All().empty()) << ErrorLog::All().front().text;
}

TEST_F(CameraFaults, ACaptureWithoutFramesForTwoSecondsEndsWithAnErrorAndACompleteFile) {
    SetUpCamera("format=mjpeg,size=320x240,fps=15,fault=stall@20:8000");
    ConnectAt(320, 240);
    SetUpCapture(15, 0); // no time limit: only the stall ends it
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(7))
        << "the stall ended it well before the camera came back";
    EXPECT_EQ(ErrorsWithId(IDS_CAP_NO_FRAME_CAP_ERROR), 1);
    bool readable = false;
    const int frames = FramesIn(CaptureFile(), readable);
    ASSERT_TRUE(readable);
    EXPECT_EQ(DWORD(frames), Status().dwCurrentVideoFrame - Status().dwCurrentVideoFramesDropped);
    EXPECT_GE(frames, 3);
    EXPECT_LE(frames, 20) << "frames before the stall only";
}

// The camera goes away once per process: one case per test.
class CameraUnplug : public CameraTest, public ::testing::WithParamInterface<bool> {};

// Away longer than a capture waits for it (3 s): the capture ends with the frames it had.
TEST_P(CameraUnplug, DuringCaptureItIsReportedOnceAndTheCameraConnectsAgain) {
    const bool yield = GetParam();
    SetUpCamera("node=/dev/video0,format=mjpeg,size=320x240,fps=15,fault=unplug@20:4500");
    ConnectAt(320, 240);
    ASSERT_TRUE(Send(WM_CAP_SET_PREVIEW, TRUE));
    SetUpCapture(15, 10, yield);
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    if (yield) {
        ASSERT_TRUE(PumpUntil([&] { return !Status().fCapturingNow; }));
    }
    PumpFor(300); // time for a second report, were there one
    ASSERT_EQ(ErrorsWithId(IDS_CAP_DRIVER_ERROR), 1);
    EXPECT_THAT(ErrorLog::All().front().text,
                ::testing::HasSubstr("VIDIOC_DQBUF on /dev/video0: No such device"));
    EXPECT_THAT(ErrorLog::All().front().text, ::testing::HasSubstr("not back within 3 s"));
    EXPECT_EQ(ErrorLog::All().size(), 1u);
    bool readable = false;
    const int frames = FramesIn(CaptureFile(), readable);
    ASSERT_TRUE(readable);
    EXPECT_EQ(DWORD(frames), Status().dwCurrentVideoFrame - Status().dwCurrentVideoFramesDropped);
    EXPECT_GE(frames, 3);
    EXPECT_LE(frames, 20);
    // Once the node is back, connecting again streams from it without a restart.
    ASSERT_TRUE(PumpUntil(
        [&] {
            ErrorLog::Clear();
            return Send(WM_CAP_DRIVER_CONNECT, 0) == TRUE;
        },
        std::chrono::seconds(10)));
    EXPECT_TRUE(Send(WM_CAP_GRAB_FRAME_NOSTOP));
}

INSTANTIATE_TEST_SUITE_P(InTheMessageOrOnAThread, CameraUnplug, ::testing::Bool());

TEST_F(CameraFaults, AnUnplugDuringPreviewIsReportedOnceAndAnotherSourceCanBePicked) {
    SetUpCamera("format=yuyv,size=320x240,fps=30,fault=unplug@10");
    ConnectAt(320, 240);
    ASSERT_TRUE(Send(WM_CAP_SET_PREVIEW, TRUE));
    ASSERT_TRUE(PumpUntil([] { return !ErrorLog::All().empty(); }));
    PumpFor(500);
    ASSERT_EQ(ErrorLog::All().size(), 1u);
    EXPECT_EQ(ErrorLog::All().front().id, IDS_CAP_DRIVER_ERROR);
    EXPECT_THAT(ErrorLog::All().front().text, ::testing::HasSubstr("No such device"));
    // The window stays usable: it answers, and driver 0 goes on with the test pattern.
    EXPECT_TRUE(Status().fLiveWindow);
    setenv("GLIMRA_VIDEO_SOURCE", "testpattern", 1);
    ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
    EXPECT_TRUE(Send(WM_CAP_GRAB_FRAME_NOSTOP));
}

TEST_F(CameraFaults, ADamagedJpegIsSkippedAndCountedWhileTheCaptureGoesOn) {
    // Captured at the camera's rate for a second: each damaged frame would have had its slot,
    // and the strips 20 and 23 come round once.
    SetUpCamera("format=mjpeg,size=320x240,fps=30,fault=corrupt@20,fault=corrupt@23");
    ConnectAt(320, 240);
    ASSERT_TRUE(Send(WM_CAP_SET_PREVIEW, TRUE));
    SetUpCapture(30, 1);
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    EXPECT_TRUE(ErrorLog::All().empty());
    const CAPSTATUS s = Status();
    EXPECT_GE(s.dwCurrentVideoFramesDropped, 2u);
    const VideoPackets file = ReadVideoPackets(CaptureFile());
    ASSERT_TRUE(file.opened);
    int frames = 0;
    std::vector<std::int64_t> numbers;
    for (const VideoPacket& p : file.packets)
        if (!p.bytes.empty()) {
            ++frames;
            numbers.push_back(JpegFrameNumber(p.bytes));
        }
    EXPECT_EQ(DWORD(frames), s.dwCurrentVideoFrame - s.dwCurrentVideoFramesDropped);
    EXPECT_THAT(numbers, ::testing::Not(::testing::Contains(20)));
    EXPECT_THAT(numbers, ::testing::Not(::testing::Contains(23)));
    EXPECT_THAT(numbers, ::testing::Contains(::testing::Gt(23))) << "the capture went on past them";
    for (std::int64_t n : numbers)
        EXPECT_GE(n, 0) << "every frame written decodes";
}

} // namespace
