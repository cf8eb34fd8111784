// Sequence capture from the camera: raw frames, Motion JPEG written as the camera delivered it,
// transcoding on request, and dropped frames counted from the camera's own sequence.
#include "camera/support/camera_test_util.h"

#include "vfw/dialogs/driver_dialogs.h"
#include "vfw/drivers/video_feed.h"
#include "vfw/support/capture_avi_probe.h"

#include <QComboBox>
#include <QDialog>
#include <gmock/gmock.h>

#include <map>

using namespace glimra::vfw;
using namespace glimra::vfw::camera_testing;

namespace {

using CameraCapture = CameraTest;

// Picks `label` in the Compression dialog.
void ChooseCompression(const std::string& label) {
    glimra::vfw::testing::OnDriverDialogShown([label](QDialog& d) {
        auto* box = d.findChildren<QComboBox*>().value(0);
        const int index = box ? box->findText(QString::fromStdString(label)) : -1;
        if (index < 0) {
            ADD_FAILURE() << "no choice \"" << label << "\"";
            d.reject();
            return;
        }
        box->setCurrentIndex(index);
        d.accept();
    });
}

struct UncompressedCase {
    const char* choice; // in the Compression dialog
    DWORD tag;          // the stream's FourCC; 0 for BI_RGB
    const char* pixelFormat;
};

void PrintTo(const UncompressedCase& c, std::ostream* os) { *os << c.choice; }

class YuyvCameraCapture : public CameraCapture,
                          public ::testing::WithParamInterface<UncompressedCase> {};

TEST_P(YuyvCameraCapture, StoresTheFramesInTheLayoutChosenInOrder) {
    const UncompressedCase& c = GetParam();
    // Captured at the rate the camera streams at, its count steps once a slot.
    SetUpCamera("format=yuyv,size=320x240,fps=30");
    ConnectAt(320, 240);
    ChooseCompression(c.choice);
    ASSERT_TRUE(Send(WM_CAP_DLG_VIDEOCOMPRESSION));
    SetUpCapture(30, 2);
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    const CAPSTATUS s = Status();
    const auto info = glimra::vfw::testing::ProbeAvi(CaptureFile(), DecodeFrameNumber);
    ASSERT_TRUE(info.opened) << info.error;
    EXPECT_EQ(info.video.codec, "rawvideo");
    EXPECT_EQ(info.video.codecTag, c.tag);
    EXPECT_EQ(info.video.pixelFormat, c.pixelFormat);
    EXPECT_EQ(info.video.width, 320);
    ASSERT_GE(info.video.framesDecoded, 10);
    EXPECT_EQ(DWORD(info.video.framesDecoded), s.dwCurrentVideoFrame - s.dwCurrentVideoFramesDropped);
    // Each frame's strip is the camera's sequence modulo 30, one step on per slot of the file;
    // the strips read right only if the rows are in the order players expect of the layout.
    for (std::size_t i = 1; i < info.video.numbers.size(); ++i) {
        const std::int64_t slotCount = info.video.timeSlots[i] - info.video.timeSlots[i - 1];
        EXPECT_EQ((info.video.numbers[i] - info.video.numbers[i - 1] + 30) % 30, slotCount % 30)
            << "frame " << i;
    }
}

// Uncompressed frames keep the camera's own layout, as the window's video format states it;
// 24-bit RGB is converted from it on request.
const UncompressedCase kUncompressed[] = {
    {"Uncompressed frames (DIB)",
     DWORD('Y') | DWORD('U') << 8 | DWORD('Y') << 16 | DWORD('2') << 24, "yuyv422"},
    {"Uncompressed 24-bit RGB (DIB)", 0, "bgr24"},
};
INSTANTIATE_TEST_SUITE_P(Layouts, YuyvCameraCapture, ::testing::ValuesIn(kUncompressed),
                         [](const auto& info) { return info.index == 0 ? "own" : "rgb24"; });

TEST_F(CameraCapture, AMotionJpegCameraIsWrittenByteForByteAsItDeliveredIt) {
    SetUpCamera("format=mjpeg,size=640x480,fps=30");
    const auto reference = ReferenceJpegs(640, 480);
    ASSERT_EQ(reference.size(), 30u);
    ConnectAt(640, 480);
    ASSERT_TRUE(Send(WM_CAP_SET_PREVIEW, TRUE));
    SetUpCapture(30, 2);
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    const CAPSTATUS s = Status();
    const VideoPackets file = ReadVideoPackets(CaptureFile());
    ASSERT_TRUE(file.opened);
    EXPECT_EQ(file.codec, "mjpeg");
    EXPECT_EQ(file.tag, DWORD('M') | DWORD('J') << 8 | DWORD('P') << 16 | DWORD('G') << 24);
    EXPECT_EQ(file.width, 640);
    EXPECT_NEAR(file.fps, 30.0, 0.01);
    int jpegs = 0;
    for (const VideoPacket& p : file.packets) {
        if (p.bytes.empty()) continue; // a dropped slot
        ++jpegs;
        const std::int64_t n = JpegFrameNumber(p.bytes);
        ASSERT_TRUE(reference.count(n)) << "packet " << jpegs << " reads " << n;
        ASSERT_TRUE(p.bytes == reference.at(n)) << "packet " << jpegs << " differs from frame " << n;
    }
    EXPECT_GE(jpegs, 20);
    EXPECT_EQ(DWORD(jpegs), s.dwCurrentVideoFrame - s.dwCurrentVideoFramesDropped);
}

TEST_F(CameraCapture, AnotherCodecChosenForAMotionJpegCameraTranscodes) {
    SetUpCamera("format=mjpeg,size=320x240,fps=15");
    ConnectAt(320, 240);
    ChooseCompression("Uncompressed frames (DIB)");
    ASSERT_TRUE(Send(WM_CAP_DLG_VIDEOCOMPRESSION));
    SetUpCapture(15, 1);
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    const auto info = glimra::vfw::testing::ProbeAvi(CaptureFile(), DecodeFrameNumber);
    ASSERT_TRUE(info.opened) << info.error;
    EXPECT_EQ(info.video.codec, "rawvideo");
    ASSERT_GE(info.video.framesDecoded, 5);
    for (std::int64_t n : info.video.numbers)
        EXPECT_THAT(n, ::testing::AllOf(::testing::Ge(0), ::testing::Lt(30))) << "decoded camera frames";
}

// A capture inside its message keeps the preview at its rate: with the preview rate as short
// as the camera's frame period (33 ms at 30 frames a second), nearly every frame captured is
// also shown. Frames large enough to take a while to decode and paint used to lose the beat
// and show about two in three.
TEST_F(CameraCapture, APreviewAsFastAsTheCameraShowsItsFramesDuringACaptureInItsMessage) {
    SetUpCamera("format=mjpeg,size=1280x720,fps=30");
    ConnectAt(1280, 720);
    RecordPreview();
    ASSERT_TRUE(Send(WM_CAP_SET_PREVIEWRATE, 33));
    ASSERT_TRUE(Send(WM_CAP_SET_PREVIEW, TRUE));
    SetUpCapture(30, 3);
    const std::size_t before = Shown().size();
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    const CAPSTATUS s = Status();
    const std::size_t shown = Shown().size() - before;
    const DWORD captured = s.dwCurrentVideoFrame - s.dwCurrentVideoFramesDropped;
    ASSERT_GE(captured, 60u);
    // They were shown at about 67 %, and now at about 90 %, with or without a loaded machine.
    EXPECT_GE(shown * 100, std::size_t(75) * captured) << shown << " shown of " << captured;
}

struct DropCase {
    const char* format;
    int first, count;
};

// A device keeps the format it was last set to: one case per process. Captured at the rate the
// camera streams at, each frame of its count has a slot of its own.
constexpr int kDropCaseFps = 30;

class CameraDrops : public CameraTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(CameraDrops, DroppedFramesCountTheCamerasGapsAndTheFileKeepsRealTime) {
    const DropCase& c = GetParam();
    SetUpCamera(std::string("format=") + c.format + ",size=320x240,fps=" +
                std::to_string(kDropCaseFps) + ",fault=drop@" + std::to_string(c.first) + ":" +
                std::to_string(c.count));
    ConnectAt(320, 240);
    SetUpCapture(kDropCaseFps, 4);
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    const CAPSTATUS s = Status();
    EXPECT_GE(s.dwCurrentVideoFramesDropped, DWORD(c.count));
    // Captured and dropped fill the elapsed time (wide margins: this machine may be busy).
    const double slotCount = s.dwCurrentTimeElapsedMS / 1000.0 * kDropCaseFps;
    EXPECT_GT(s.dwCurrentVideoFrame, slotCount * 0.6);
    EXPECT_LT(s.dwCurrentVideoFrame, slotCount * 1.4 + 2);
    const VideoPackets file = ReadVideoPackets(CaptureFile());
    ASSERT_TRUE(file.opened);
    int frames = 0;
    for (const VideoPacket& p : file.packets)
        frames += !p.bytes.empty();
    EXPECT_EQ(DWORD(frames), s.dwCurrentVideoFrame - s.dwCurrentVideoFramesDropped);
    // Dropped slots keep their time: the file lasts as long as the frames counted.
    EXPECT_EQ(file.length, std::int64_t(s.dwCurrentVideoFrame));
}

INSTANTIATE_TEST_SUITE_P(Formats, CameraDrops,
                         ::testing::Values(DropCase{"yuyv", 25, 5}, DropCase{"mjpeg", 28, 7}),
                         [](const auto& info) { return std::string(info.param.format); });

} // namespace
