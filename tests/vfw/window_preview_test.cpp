// The preview: new frames painted into the window, scaled or at image size.
#include "vfw/window/preview_widget.h"
#include "vfw/support/window_test_util.h"
#include "win/qt_bridge.h"

#include <QWidget>
#include <gmock/gmock.h>

using namespace glimra::vfw::window_testing;

namespace {

// Checks what the capture window really paints by grabbing its widget and reading pixels and frame
// numbers from the picture. Start connects driver 0, switches the preview on and waits until a
// numbered frame is visible, so the tests begin with a running preview. They then change the
// preview, scale or format by message and look again.
class Preview : public CaptureWindowTest {
  protected:
    QImage Grab() { return glimra::win::ClientWidget(cap)->grab().toImage(); }
    void Start() {
        ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
        ASSERT_TRUE(Send(WM_CAP_SET_PREVIEW, 1));
        ASSERT_TRUE(Send(WM_CAP_SET_PREVIEWRATE, 15));
        // Only the top left 160 by 120 pixels are read, since an unscaled image sits there in a
        // larger window.
        ASSERT_TRUE(PumpUntil([&] { return FrameNumberOf(Grab().copy(0, 0, 160, 120)) >= 0; }));
    }
    static bool Black(QRgb c) { return qRed(c) < 16 && qGreen(c) < 16 && qBlue(c) < 16; }
};

TEST_F(Preview, PaintsEachNewFrame) {
    Start();
    const QImage first = Grab();
    const std::int64_t n = FrameNumberOf(first);
    ASSERT_TRUE(PumpUntil([&] { return FrameNumberOf(Grab()) > n; }));
    const QImage later = Grab();
    EXPECT_NE(first, later);
    EXPECT_EQ(later.size(), QSize(160, 120));
    later.save("/tmp/glimra-capture-window-preview.png");
}

TEST_F(Preview, StopsPaintingWhenTurnedOff) {
    Start();
    ASSERT_TRUE(Send(WM_CAP_SET_PREVIEW, 0));
    // Lets a frame already under way be painted before the reference number is taken.
    PumpFor(100);
    const std::int64_t n = FrameNumberOf(Grab());
    PumpFor(400); // six frames' worth
    EXPECT_EQ(FrameNumberOf(Grab()), n);
}

TEST_F(Preview, ScalesToTheWindowOrDrawsAtImageSize) {
    // Twice the image's width and height, so scaled and unscaled painting differ clearly.
    Create(320, 240);
    Start();
    ASSERT_TRUE(Send(WM_CAP_SET_SCALE, 1));
    PumpFor(150);
    QImage scaled = Grab();
    // Scaled by two, this pixel comes from about (150, 50) in the image; unscaled, it lies beyond
    // the right edge.
    EXPECT_FALSE(Black(scaled.pixel(300, 100))) << "the frame fills the window";
    EXPECT_GE(FrameNumberOf(scaled), 0) << "the strip is stretched along the window's bottom";

    ASSERT_TRUE(Send(WM_CAP_SET_SCALE, 0));
    PumpFor(150);
    QImage plain = Grab();
    EXPECT_TRUE(Black(plain.pixel(300, 100))) << "nothing right of the 160-pixel image";
    EXPECT_TRUE(Black(plain.pixel(100, 200))) << "nothing below the 120-row image";
    EXPECT_GE(FrameNumberOf(plain.copy(0, 0, 160, 120)), 0);
}

TEST_F(Preview, ALargeFrameScaledToTheWindowIsConvertedAtTheWindowsSize) {
    Start();
    BITMAPINFOHEADER h{};
    Send(WM_CAP_GET_VIDEOFORMAT, sizeof h, &h);
    h.biWidth = 1280;
    h.biHeight = 720;
    ASSERT_TRUE(Send(WM_CAP_SET_VIDEOFORMAT, sizeof h, &h));
    ASSERT_TRUE(Send(WM_CAP_SET_SCALE, 1));
    // A client widget of another type gives null here and ends the test at the next line.
    auto* widget = dynamic_cast<glimra::vfw::PreviewWidget*>(glimra::win::ClientWidget(cap));
    ASSERT_TRUE(widget);
    ASSERT_TRUE(Send(WM_CAP_GRAB_FRAME_NOSTOP)); // shows a frame of the new format now
    // The image is reduced to the window's 160 by 120, although that changes its proportions from
    // 16:9 to 4:3.
    EXPECT_EQ(widget->Image().size(), QSize(160, 120));
    EXPECT_GE(FrameNumberOf(widget->Image()), 0);
    ASSERT_TRUE(Send(WM_CAP_SET_SCALE, 0));
    // The full size must be there as soon as the message returns; the test neither grabs nor pumps
    // in between.
    EXPECT_EQ(widget->Image().size(), QSize(1280, 720)) << "at image size when not scaled";
}

} // namespace
