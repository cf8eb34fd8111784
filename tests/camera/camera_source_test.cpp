// Driver 0 on the camera: finding it, its formats as the Format dialog and the DIB header state
// them, and its controls through the Source dialog.
#include "camera/support/camera_test_util.h"

#include "vfw/dialogs/driver_dialogs.h"
#include "vfw/drivers/source_controls.h"

#include <QComboBox>
#include <QDialog>
#include <QSlider>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace glimra::vfw;
using namespace glimra::vfw::camera_testing;
using glimra::vfw::window_testing::PumpUntil;

namespace {

// The answer must be set before the message that opens the dialog: the tests read what it captured
// as soon as Send returns, so the dialog has to be shown, answered and closed within that call.
class CameraSource : public CameraTest {
  protected:
    // The texts of a combo box of the next dialog, which is then answered by `answer`.
    void OnDialog(std::function<void(QDialog&)> answer) {
        // The answers capture locals of the test by reference, so they must not run after its body
        // ends; TearDown puts an empty handler in their place.
        glimra::vfw::testing::OnDriverDialogShown(std::move(answer));
    }
    // A box is found by its Qt object name. Without such a box the list is empty, so a missing box
    // shows up as a failed comparison in the test instead of a null dereference.
    static QStringList Items(QDialog& d, const char* name) {
        QStringList items;
        if (auto* box = d.findChild<QComboBox*>(name))
            for (int i = 0; i < box->count(); ++i)
                items << box->itemText(i);
        return items;
    }
};

TEST_F(CameraSource, DriverZeroPrefersTheCameraAndPreviewsItsFramesInOrder) {
    SetUpCamera("format=yuyv,size=320x240,fps=30", "");
    // Has to follow SetUpCamera, which sets this variable itself.
    unsetenv("GLIMRA_VIDEO_SOURCE"); // found as a real camera would be, not named
    RecordPreview();
    ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
    ASSERT_TRUE(Send(WM_CAP_SET_PREVIEWRATE, 33));
    ASSERT_TRUE(Send(WM_CAP_SET_PREVIEW, TRUE));
    ASSERT_TRUE(PumpUntil([] { return Shown().size() >= 10; }));
    // The camera's strip counts its sequence modulo 30: the preview moves forward through it.
    int forward = 0;
    // The step is taken modulo 30 so that the strip may wrap: from 29 to 0 it is (0 - 29 + 30) %
    // 30 = 1 and counts, while a frame shown twice gives 0 and does not. Ten frames have nine
    // steps, hence the size less one below.
    for (std::size_t i = 1; i < Shown().size(); ++i) {
        ASSERT_GE(Shown()[i], 0) << "every preview frame carries the camera's strip";
        forward += ((Shown()[i] - Shown()[i - 1] + 30) % 30) > 0;
    }
    EXPECT_EQ(forward, int(Shown().size()) - 1);
    EXPECT_EQ(Header().biWidth, 160) << "it starts at the classic size";
}

// The two cameras differ in pixel format, so the compression in the header tells which of them was
// opened: MJPG for the second, YUY2 for the first.
TEST_F(CameraSource, TheSourceDialogListsCamerasByCardAndTheVariablePicksOne) {
    fakecam::ScopedCamera second(1, "node=/dev/video1,card=Second Cam,format=mjpeg,size=640x480");
    SetUpCamera("card=First Cam,format=yuyv,size=160x120", "v4l2:/dev/video1");
    ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
    EXPECT_EQ(Header().biCompression, FourCC("MJPG")) << "GLIMRA_VIDEO_SOURCE picked video1";
    QStringList sources;
    OnDialog([&](QDialog& d) {
        sources = Items(d, "source");
        auto* box = d.findChild<QComboBox*>("source");
        box->setCurrentIndex(box->findText("First Cam (/dev/video0)"));
        d.accept();
    });
    ASSERT_TRUE(Send(WM_CAP_DLG_VIDEOSOURCE));
    EXPECT_THAT(sources.join("|").toStdString(),
                ::testing::AllOf(::testing::HasSubstr("First Cam (/dev/video0)"),
                               ::testing::HasSubstr("Second Cam (/dev/video1)"),
                               ::testing::HasSubstr("Test pattern")));
    // The window keeps its format on the other camera; the dialog now names that camera.
    EXPECT_EQ(Header().biCompression, FourCC("MJPG"));
    QString current;
    // This dialog is only read, and rejected so that reading it chooses nothing.
    OnDialog([&](QDialog& d) {
        current = d.findChild<QComboBox*>("source")->currentText();
        d.reject();
    });
    ASSERT_TRUE(Send(WM_CAP_DLG_VIDEOSOURCE));
    EXPECT_EQ(current.toStdString(), "First Cam (/dev/video0)");
    // The name in the dialog alone would not show that the newly chosen camera delivers; a grabbed
    // frame does.
    ASSERT_TRUE(Send(WM_CAP_GRAB_FRAME_NOSTOP));
}

struct HeaderCase {
    // Goes into the camera's settings and also names the test instance, so it may hold only
    // characters that a test name allows.
    const char* format;
    DWORD compression;
    WORD bits;
};

// A device keeps the format it was last set to: one case per process.
class CameraHeader : public CameraTest, public ::testing::WithParamInterface<HeaderCase> {};

// The camera is set up at 320x240 and the window then asks for 640x480, so the header has to
// follow the format that was set, not the size the camera began with.
TEST_P(CameraHeader, TheVideoFormatStatesTheCamerasOwnLayout) {
    const HeaderCase& c = GetParam();
    SetUpCamera(std::string("format=") + c.format + ",size=320x240");
    ConnectAt(640, 480);
    BITMAPINFOHEADER h{};
    ASSERT_EQ(Send(WM_CAP_GET_VIDEOFORMAT, sizeof h, &h), LRESULT(sizeof h));
    EXPECT_EQ(h.biCompression, c.compression);
    EXPECT_EQ(h.biBitCount, c.bits);
    EXPECT_EQ(h.biWidth, 640);
    EXPECT_EQ(h.biHeight, 480);
    // Packed 4:2:2 takes two bytes a pixel, so its size is exact: 640 * 480 * 2 = 614,400. JPEG
    // frames vary in length, so only a range is checked, up to the 921,600 bytes of an
    // uncompressed 24-bit frame.
    if (c.bits == 16)
        EXPECT_EQ(h.biSizeImage, 640u * 480 * 2);
    else // the largest frame the camera will deliver, as it states it
        EXPECT_THAT(h.biSizeImage,
                    ::testing::AllOf(::testing::Gt(10'000u), ::testing::Le(640u * 480 * 3)));
    ASSERT_TRUE(Send(WM_CAP_GRAB_FRAME_NOSTOP)) << "frames arrive in that format";
}

INSTANTIATE_TEST_SUITE_P(Formats, CameraHeader,
                         ::testing::Values(HeaderCase{"yuyv", FourCC("YUY2"), 16},
                                           HeaderCase{"mjpeg", FourCC("MJPG"), 24}),
                         [](const auto& info) { return std::string(info.param.format); });

TEST_F(CameraSource, TheFormatDialogOffersTheCamerasFormatsAndReopensItInTheChoice) {
    SetUpCamera("format=yuyv,size=640x480");
    ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
    QStringList sizes, pixels;
    OnDialog([&](QDialog& d) {
        sizes = Items(d, "frameSize");
        auto* size = d.findChild<QComboBox*>("frameSize");
        size->setCurrentIndex(size->findText("1280 x 720"));
        // Read after the size is picked, so this is the list that stands beside 1280 x 720, not
        // the one the dialog opened with.
        pixels = Items(d, "pixelFormat");
        auto* pixel = d.findChild<QComboBox*>("pixelFormat");
        pixel->setCurrentIndex(pixel->findText("Motion JPEG"));
        d.accept();
    });
    ASSERT_TRUE(Send(WM_CAP_DLG_VIDEOFORMAT));
    EXPECT_EQ(sizes.join("|").toStdString(),
              "160 x 120|320 x 240|640 x 480|1280 x 720|1920 x 1080");
    EXPECT_TRUE(pixels.contains("Motion JPEG"));
    EXPECT_TRUE(pixels.contains("YUY2 (4:2:2), 16 bits"));
    // The header shows what the window states; the grabbed frame and the status after it show that
    // the camera really runs at the new size.
    const BITMAPINFOHEADER h = Header();
    EXPECT_EQ(h.biCompression, FourCC("MJPG"));
    EXPECT_EQ(h.biWidth, 1280);
    EXPECT_EQ(h.biHeight, 720);
    ASSERT_TRUE(Send(WM_CAP_GRAB_FRAME_NOSTOP));
    EXPECT_EQ(Status().uiImageWidth, 1280u);
}

TEST_F(CameraSource, TheSourceDialogShowsTheCamerasControlsAndSetsThem) {
    SetUpCamera("format=yuyv,size=320x240");
    ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
    int brightness = -1000, minimum = 0, maximum = 0;
    OnDialog([&](QDialog& d) {
        auto* slider = d.findChild<QSlider*>("Brightness");
        // An ASSERT would leave only this lambda, with the dialog still open and Send waiting for
        // it. The failure is therefore recorded and the dialog rejected before returning.
        if (!slider) {
            ADD_FAILURE() << "no Brightness slider";
            d.reject();
            return;
        }
        brightness = slider->value();
        minimum = slider->minimum();
        maximum = slider->maximum();
        // A quarter of the way up the range, in whole numbers: a range of 0 to 255 would give 0 +
        // 255 / 4 = 63. The expected value below uses the same expression, so both round alike.
        slider->setValue(minimum + (maximum - minimum) / 4);
        d.accept();
    });
    ASSERT_TRUE(Send(WM_CAP_DLG_VIDEOSOURCE));
    ASSERT_LT(minimum, maximum);
    const int wanted = minimum + (maximum - minimum) / 4;
    // If the control already stood at the wanted value, reading it back would prove nothing.
    ASSERT_NE(brightness, wanted);
    // Read back from the camera, while it streams.
    int now = -1000;
    // Asks the device by its node, apart from the dialog, so the value must have reached the
    // camera and not just the slider.
    for (const SourceControl& c : SourceControls("v4l2:/dev/video0"))
        if (c.name == "Brightness") now = c.value;
    EXPECT_EQ(now, wanted);
    ASSERT_TRUE(Send(WM_CAP_GRAB_FRAME_NOSTOP)) << "the camera still streams";
}

// A camera another program streams from cannot be the start source; the window stays
// connected at the classic size, and Source with the camera still chosen opens it once free.
TEST_F(CameraSource, ABusyStartCameraIsOpenedBySourceOnceItIsFree) {
    SetUpCamera("format=yuyv,size=320x240");
    const int other = ::open("/dev/video0", O_RDWR);
    ASSERT_GE(other, 0);
    // Requesting buffers is enough to make this descriptor the owner of the device's streaming;
    // another one asking for buffers is then refused as busy. No STREAMON is needed.
    v4l2_requestbuffers hold{};
    hold.count = 2;
    hold.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    hold.memory = V4L2_MEMORY_MMAP;
    ASSERT_EQ(::ioctl(other, VIDIOC_REQBUFS, &hold), 0);
    // Connecting reports failure and logs one error, yet the window must still answer with a
    // format and a status: the classic 160x120.
    EXPECT_FALSE(Send(WM_CAP_DRIVER_CONNECT, 0));
    ASSERT_EQ(ErrorsWithId(IDS_CAP_VIDEO_OPEN_ERROR), 1);
    EXPECT_EQ(Header().biWidth, 160);
    EXPECT_EQ(Status().uiImageHeight, 120u);
    QString current;
    OnDialog([&](QDialog& d) {
        current = d.findChild<QComboBox*>("source")->currentText();
        // Accepted with the choice untouched: that alone must make the window try the camera
        // again, which adds the second error while it is busy.
        d.accept();
    });
    EXPECT_FALSE(Send(WM_CAP_DLG_VIDEOSOURCE)) << "still busy";
    EXPECT_THAT(current.toStdString(), ::testing::HasSubstr("(/dev/video0)"));
    EXPECT_EQ(ErrorsWithId(IDS_CAP_VIDEO_OPEN_ERROR), 2);
    // A request for zero buffers frees them and gives up the ownership taken above.
    hold.count = 0;
    ASSERT_EQ(::ioctl(other, VIDIOC_REQBUFS, &hold), 0);
    ::close(other);
    // No new answer is set, so the one above accepts this dialog too. The error count staying at 2
    // shows that this attempt logged nothing.
    EXPECT_TRUE(Send(WM_CAP_DLG_VIDEOSOURCE));
    EXPECT_EQ(ErrorsWithId(IDS_CAP_VIDEO_OPEN_ERROR), 2);
    EXPECT_EQ(Header().biCompression, FourCC("YUY2"));
    RecordPreview();
    ASSERT_TRUE(Send(WM_CAP_SET_PREVIEWRATE, 33));
    ASSERT_TRUE(Send(WM_CAP_SET_PREVIEW, TRUE));
    EXPECT_TRUE(PumpUntil([] { return Shown().size() >= 3; })) << "the camera's frames";
}

} // namespace
