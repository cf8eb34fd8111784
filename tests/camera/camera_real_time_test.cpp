// A capture's file keeps real time to its end, whatever the camera's own rate.
#include "camera/support/camera_test_util.h"

#include <gmock/gmock.h>

using namespace glimra::vfw;
using namespace glimra::vfw::camera_testing;
using glimra::vfw::window_testing::ErrorLog;

namespace {

using CameraRealTime = CameraTest;

// At 15 fps (the rate a capture at 15 opens the camera at), every frame but each fifteenth
// dropped: a camera of 1 frame a second.
std::string OneFramePerSecond() {
    std::string faults;
    for (int second = 0; second < 10; ++second)
        faults += ",fault=drop@" + std::to_string(second * 15 + 1) + ":14";
    return faults;
}

TEST_F(CameraRealTime, ASlowCamerasCaptureLastsItsTimeLimitInTheFile) {
    SetUpCamera("format=mjpeg,size=320x240,fps=15" + OneFramePerSecond());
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
