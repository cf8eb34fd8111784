// A capture's file keeps real time to its end, whatever the camera's own rate.
#include "camera/support/camera_test_util.h"

#include <gmock/gmock.h>

#include <chrono>

using namespace glimra::vfw;
using namespace glimra::vfw::camera_testing;
using glimra::vfw::window_testing::ErrorLog;

namespace {

using CameraRealTime = CameraTest;

// At 30 fps (the stream a capture at 15 runs on), every frame but each thirtieth dropped: a
// camera of 1 frame a second.
std::string OneFramePerSecond() {
    std::string faults;
    for (int second = 0; second < 10; ++second)
        faults += ",fault=drop@" + std::to_string(second * 30 + 1) + ":29";
    return faults;
}

TEST_F(CameraRealTime, ASlowCamerasCaptureLastsItsTimeLimitInTheFile) {
    SetUpCamera("format=mjpeg,size=320x240,fps=30" + OneFramePerSecond());
    ConnectAt(320, 240);
    SetUpCapture(15, 5);
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    const CAPSTATUS s = Status();
    const VideoPackets file = ReadVideoPackets(CaptureFile());
    ASSERT_TRUE(file.opened);
    int frames = 0;
    for (const VideoPacket& p : file.packets)
        frames += !p.bytes.empty();
    // 5 s at 15 a second: 75 slots, the time after the last frame among them.
    EXPECT_EQ(file.length, 75);
    EXPECT_NEAR(file.seconds, 5.0, 0.01);
    ASSERT_FALSE(file.packets.empty());
    EXPECT_LT(file.packets.back().slot, 70) << "the last frame came about a second before the end";
    EXPECT_EQ(s.dwCurrentVideoFrame, 75u);
    EXPECT_EQ(DWORD(frames), s.dwCurrentVideoFrame - s.dwCurrentVideoFramesDropped);
    EXPECT_GE(frames, 4);
    EXPECT_LE(frames, 6);
    EXPECT_TRUE(ErrorLog::All().empty()) << ErrorLog::All().front().text;
}

} // namespace

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point& FirstCaptured() {
    static Clock::time_point first;
    return first;
}

LRESULT OnCaptured(HWND, VIDEOHDR*) {
    if (FirstCaptured() == Clock::time_point{}) FirstCaptured() = Clock::now();
    return TRUE;
}

struct StartCase {
    int cameraFps;
    int captureFps;
    bool restart; // the stream's rate is no whole multiple of the capture's
};

// The camera's first frame after each STREAMON comes 1.5 s late, so a restart shows in the wait.
class CameraStart : public CameraTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(CameraStart, AStreamAtAWholeMultipleOfTheRateIsNotRestarted) {
    const StartCase& c = GetParam();
    SetUpCamera("format=mjpeg,size=320x240,fps=" + std::to_string(c.cameraFps) +
                ",fault=slowfirst:1500");
    ConnectAt(320, 240);
    RecordPreview();
    ASSERT_TRUE(Send(WM_CAP_SET_PREVIEWRATE, 10));
    ASSERT_TRUE(Send(WM_CAP_SET_PREVIEW, TRUE));
    ASSERT_TRUE(window_testing::PumpUntil([] { return Shown().size() >= 5; }));
    SetUpCapture(c.captureFps, 2);
    CAPVIDEOCALLBACK onCaptured = OnCaptured;
    ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_VIDEOSTREAM, 0, reinterpret_cast<LPARAM>(onCaptured)));
    FirstCaptured() = {};
    const auto start = Clock::now();
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    ASSERT_NE(FirstCaptured(), Clock::time_point{});
    const auto toFirst =
        std::chrono::duration_cast<std::chrono::milliseconds>(FirstCaptured() - start);
    RecordProperty("msFromStartToFirstFrame", int(toFirst.count()));
    if (c.restart)
        EXPECT_GE(toFirst, std::chrono::milliseconds(1400)) << "reopened at the capture's rate";
    else
        EXPECT_LT(toFirst, std::chrono::milliseconds(1000)) << "the stream ran on";
    // Afterwards the preview runs at the camera's own rate again (past its slow first frame).
    window_testing::PumpFor(2000);
    Shown().clear();
    window_testing::PumpFor(1000);
    EXPECT_NEAR(double(Shown().size()), c.cameraFps, c.cameraFps * 0.3);
}

INSTANTIATE_TEST_SUITE_P(Rates, CameraStart,
                         ::testing::Values(StartCase{30, 15, false}, StartCase{30, 10, false},
                                           StartCase{30, 20, true}),
                         [](const auto& info) {
                             return std::to_string(info.param.cameraFps) + "fpsAt" +
                                    std::to_string(info.param.captureFps);
                         });

} // namespace
