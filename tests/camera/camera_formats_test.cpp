// Video formats asked of a camera: 24-bit RGB made from its YUYV, and formats it cannot deliver
// refused with an error.
#include "camera/support/camera_test_util.h"

#include "vfw/dialogs/driver_dialogs.h"
#include "vfw/support/capture_avi_probe.h"

#include <QComboBox>
#include <QDialog>
#include <gmock/gmock.h>

using namespace glimra::vfw;
using namespace glimra::vfw::camera_testing;
using glimra::vfw::window_testing::ErrorLog;
using ::testing::HasSubstr;

namespace {

// Asks the capture window for video formats, by dialog or by message, and checks what the header,
// the error log and a captured file say afterwards. Ask copies the current header and changes only
// compression and depth, so a request keeps the connected size. One test follows a converted
// format through to the decoded frames of a file; the parameterized one sends requests that must
// fail and leave the camera's own format in force.
class CameraFormats : public CameraTest {
  protected:
    bool Ask(DWORD compression, WORD bits) {
        BITMAPINFOHEADER h = Header();
        h.biCompression = compression;
        h.biBitCount = bits;
        return Send(WM_CAP_SET_VIDEOFORMAT, sizeof h, &h) != 0;
    }
};

// The Format dialog offers it beside the camera's own; the file, the header and the frames
// are then 24-bit RGB, the camera's frames in their order.
TEST_F(CameraFormats, TwentyFourBitRgbIsMadeFromAYuyvCamera) {
    SetUpCamera("format=mjpeg,size=320x240,fps=30"); // set to Motion JPEG, offering YUYV too
    ConnectAt(320, 240);
    QStringList pixels;
    // Set before the message below, which runs the dialog; the item texts are collected here and
    // compared once it has closed.
    glimra::vfw::testing::OnDriverDialogShown([&](QDialog& d) {
        auto* list = d.findChild<QComboBox*>("pixelFormat");
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i)
            pixels << list->itemText(i);
        list->setCurrentIndex(list->findText("RGB, 24 bits"));
        d.accept();
    });
    ASSERT_TRUE(Send(WM_CAP_DLG_VIDEOFORMAT));
    EXPECT_EQ(pixels.join("|").toStdString(), "YUY2 (4:2:2), 16 bits|Motion JPEG|RGB, 24 bits");
    EXPECT_TRUE(ErrorLog::All().empty());
    const BITMAPINFOHEADER h = Header();
    EXPECT_EQ(h.biCompression, DWORD(BI_RGB));
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biWidth, 320);
    // 320 x 240 x 3 is 230400 bytes. A row takes 960 bytes, already a multiple of 4, so no padding
    // is added.
    EXPECT_EQ(h.biSizeImage, 320u * 240 * 3);
    EXPECT_TRUE(Ask(BI_RGB, 24)) << "asked again by message";

    SetUpCapture(30, 2); // the camera's own rate: its count steps once a slot
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    EXPECT_TRUE(ErrorLog::All().empty());
    const auto info = glimra::vfw::testing::ProbeAvi(CaptureFile(), DecodeFrameNumber);
    ASSERT_TRUE(info.opened) << info.error;
    EXPECT_EQ(info.video.codec, "rawvideo");
    EXPECT_EQ(info.video.codecTag, 0u);
    EXPECT_EQ(info.video.pixelFormat, "bgr24");
    // Makes sure that the loop below has enough frames to compare.
    ASSERT_GE(info.video.framesDecoded, 10);
    for (std::size_t i = 1; i < info.video.numbers.size(); ++i) {
        const std::int64_t slotGap = info.video.timeSlots[i] - info.video.timeSlots[i - 1];
        // Frame numbers wrap at 30, so both gaps are compared modulo 30, and adding 30 keeps the
        // left side from going negative. Numbers 28 then 1 in slots 40 then 43 give (1 - 28 + 30)
        // % 30 = 3 on both sides. A skipped slot therefore passes, but a repeated or reordered
        // frame does not.
        EXPECT_EQ((info.video.numbers[i] - info.video.numbers[i - 1] + 30) % 30, slotGap % 30)
            << "frame " << i;
    }
}

struct RefusedCase {
    const char* name;
    DWORD compression;
    WORD bits;
    const char* asked; // as the error names it
};

// GoogleTest finds this by the type's namespace and uses it to print the parameter.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.asked;
}

class RefusedFormat : public CameraFormats, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedFormat, IsReportedAndTheCameraKeepsALayoutItHas) {
    const RefusedCase& c = GetParam();
    SetUpCamera("format=yuyv,size=320x240");
    ConnectAt(320, 240);
    // An empty log first, so that the single error counted below comes from the refused request.
    ASSERT_TRUE(ErrorLog::All().empty());
    EXPECT_FALSE(Ask(c.compression, c.bits));
    ASSERT_EQ(ErrorLog::All().size(), 1u);
    EXPECT_EQ(ErrorLog::All()[0].id, IDS_CAP_VIDEO_OPEN_ERROR);
    EXPECT_THAT(ErrorLog::All()[0].text, HasSubstr(std::string("320 x 240 in ") + c.asked));
    EXPECT_THAT(ErrorLog::All()[0].text, HasSubstr("delivers 320 x 240 in YUY2"));
    // The refused request must not leave its compression in the header.
    EXPECT_EQ(Header().biCompression, FourCC("YUY2"));
    ASSERT_TRUE(Send(WM_CAP_GRAB_FRAME_NOSTOP)) << "the camera still streams";
}

// UYVY has the same 16 bits as YUY2, so only its code sets it apart. The names become part of the
// test names and must be unique.
INSTANTIATE_TEST_SUITE_P(Formats, RefusedFormat,
                         ::testing::Values(RefusedCase{"rgb32", BI_RGB, 32, "32-bit RGB"},
                                           RefusedCase{"uyvy", FourCC("UYVY"), 16, "UYVY"},
                                           RefusedCase{"i420", FourCC("I420"), 12, "I420"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
