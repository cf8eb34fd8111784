// Format negotiation as a UVC webcam answers it.
#include "fakecam/fakecam.h"
#include "support/capture_client.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace fakecam::testing {
namespace {

// The first three numbers are what the program asks for, the last three what TRY_FMT must turn
// them into.
struct TryCase {
    const char* name;
    std::uint32_t fourcc;
    std::uint32_t width, height;
    std::uint32_t gotFourcc, gotWidth, gotHeight;
};

class TryFormatTest : public ::testing::TestWithParam<TryCase> {};

TEST_P(TryFormatTest, AdjustsToTheNearestOffered) {
    const auto& c = GetParam();
    ScopedCamera camera(0, "");
    CaptureClient client;
    v4l2_format f{};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The values go by position: width, height, pixel format, field, then zeros for what the
    // driver has to fill in. FIELD_ANY leaves the choice to the driver, which must answer
    // FIELD_NONE.
    f.fmt.pix = {c.width, c.height, c.fourcc, V4L2_FIELD_ANY, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(client.Ioctl(VIDIOC_TRY_FMT, &f), 0);
    EXPECT_EQ(f.fmt.pix.pixelformat, c.gotFourcc);
    EXPECT_EQ(f.fmt.pix.width, c.gotWidth);
    EXPECT_EQ(f.fmt.pix.height, c.gotHeight);
    EXPECT_EQ(f.fmt.pix.field, static_cast<std::uint32_t>(V4L2_FIELD_NONE));
    // Two bytes per pixel are expected for MJPEG as well, where this is the room a buffer needs
    // and not the length of a frame. For 640x480 that makes 614400.
    EXPECT_EQ(f.fmt.pix.sizeimage, 2 * c.gotWidth * c.gotHeight);
    // With empty settings the camera starts 640 wide, and it must still be so after a try that
    // answered 1920 or 160.
    EXPECT_EQ(client.Format().width, 640u); // TRY changes nothing
}

// The cases cover rounding down and up, both ends of the size list, and a format not offered,
// which falls back to YUYV but keeps its size.
INSTANTIATE_TEST_SUITE_P(
    Formats, TryFormatTest,
    ::testing::Values(TryCase{"odd_size", V4L2_PIX_FMT_YUYV, 700, 500, V4L2_PIX_FMT_YUYV, 640, 480},
                      TryCase{"near_1080p", V4L2_PIX_FMT_MJPEG, 1900, 1000, V4L2_PIX_FMT_MJPEG, 1920, 1080},
                      TryCase{"tiny", V4L2_PIX_FMT_MJPEG, 1, 1, V4L2_PIX_FMT_MJPEG, 160, 120},
                      TryCase{"huge", V4L2_PIX_FMT_YUYV, 100000, 100000, V4L2_PIX_FMT_YUYV, 1920, 1080},
                      TryCase{"unknown_format", V4L2_PIX_FMT_RGB24, 320, 240, V4L2_PIX_FMT_YUYV, 320, 240}),
    [](const auto& info) { return std::string(info.param.name); });

struct RateCase {
    const char* name;
    std::uint32_t fourcc;
    int width, height;
    int asked;
    std::uint32_t got;
};

class RateTest : public ::testing::TestWithParam<RateCase> {};

// Raw HD fits USB 2 only at 10 and 5 fps; MJPEG goes to 30 everywhere.
TEST_P(RateTest, SetsTheNearestOfferedRate) {
    const auto& c = GetParam();
    ScopedCamera camera(0, "");
    CaptureClient client;
    // The format goes first, because the rates to choose from depend on it and on the size.
    ASSERT_EQ(client.SetFormat(c.fourcc, c.width, c.height), 0);
    ASSERT_EQ(client.SetRate(c.asked), 0);
    v4l2_streamparm p{};
    p.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Asking again with G_PARM checks the rate the device stored, not just the answer S_PARM gave.
    ASSERT_EQ(client.Ioctl(VIDIOC_G_PARM, &p), 0);
    EXPECT_EQ(p.parm.capture.timeperframe.numerator, 1u);
    EXPECT_EQ(p.parm.capture.timeperframe.denominator, c.got);
    EXPECT_TRUE(p.parm.capture.capability & V4L2_CAP_TIMEPERFRAME);
}

// The nearest rate can lie on either side: 20 goes down to 15, while 25 for MJPEG goes up to 30.
// Raw 720p asked for 30 has to settle for 10.
INSTANTIATE_TEST_SUITE_P(Formats, RateTest,
                         ::testing::Values(RateCase{"yuyv_vga_30", V4L2_PIX_FMT_YUYV, 640, 480, 30, 30},
                                           RateCase{"yuyv_vga_20", V4L2_PIX_FMT_YUYV, 640, 480, 20, 15},
                                           RateCase{"yuyv_720p_30", V4L2_PIX_FMT_YUYV, 1280, 720, 30, 10},
                                           RateCase{"yuyv_1080p_6", V4L2_PIX_FMT_YUYV, 1920, 1080, 6, 5},
                                           RateCase{"mjpeg_1080p_25", V4L2_PIX_FMT_MJPEG, 1920, 1080, 25, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Formats, IntervalsAreListedPerSizeAndOnlyForOfferedSizes) {
    ScopedCamera camera(0, "");
    CaptureClient client;
    v4l2_frmivalenum iv{};
    iv.pixel_format = V4L2_PIX_FMT_YUYV;
    iv.width = 1920;
    iv.height = 1080;
    std::vector<std::uint32_t> rates;
    // The first index past the list fails and ends the loop. Intervals are fractions of a second,
    // so 1/10 is noted as 10 fps; the expected order is fastest first.
    for (iv.index = 0; client.Ioctl(VIDIOC_ENUM_FRAMEINTERVALS, &iv) == 0; ++iv.index)
        rates.push_back(iv.discrete.denominator / iv.discrete.numerator);
    EXPECT_EQ(rates, (std::vector<std::uint32_t>{10, 5}));
    // Index 0 is valid for any offered size, so the error below can only come from 800x600 itself.
    iv.index = 0;
    iv.width = 800;
    iv.height = 600;
    EXPECT_EQ(client.Ioctl(VIDIOC_ENUM_FRAMEINTERVALS, &iv), EINVAL);
}

TEST(Formats, TheConfiguredFormatIsTheInitialOne) {
    // The card name contains a space, so the settings must be split at commas only.
    ScopedCamera camera(0, "format=mjpeg,size=1280x720,fps=15,card=Desk Camera");
    CaptureClient client;
    const auto pix = client.Format();
    EXPECT_EQ(pix.pixelformat, static_cast<std::uint32_t>(V4L2_PIX_FMT_MJPEG));
    EXPECT_EQ(pix.width, 1280u);
    v4l2_streamparm p{};
    p.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    ASSERT_EQ(client.Ioctl(VIDIOC_G_PARM, &p), 0);
    EXPECT_EQ(p.parm.capture.timeperframe.denominator, 15u);
    v4l2_capability cap{};
    ASSERT_EQ(client.Ioctl(VIDIOC_QUERYCAP, &cap), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(cap.card), "Desk Camera");
}

} // namespace
} // namespace fakecam::testing
