// The driver's dialogs, answered by the test.
#include "vfw/support/capture_avi_probe.h"

#include "vfw/dialogs/driver_dialogs.h"
#include "vfw/support/window_test_util.h"
#include "vfw/drivers/video_feed.h"
#include "win/qt_bridge.h"

#include <QComboBox>
#include <QDialog>
#include <QSlider>
#include <QWidget>
#include <gmock/gmock.h>

using namespace glimra::vfw;
using namespace glimra::vfw::window_testing;

namespace {

// Sends the messages that open the driver's dialogs and answers them from a hook, which must be
// installed before the message because the dialog is over when Send returns. The hook finds a
// control by its object name, changes it and closes the dialog; the effect is then read from the
// status, the grabbed frames or a captured file. The hooks count their calls in shown, which tells
// a dialog that was answered from one that never appeared.
class Dialogs : public CaptureWindowTest {
  protected:
    void SetUp() override {
        CaptureWindowTest::SetUp();
        ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
    }
    void TearDown() override {
        // The hooks hold a pointer to this fixture, so none may stay installed once the test is
        // over.
        glimra::vfw::testing::OnDriverDialogShown({});
        CaptureWindowTest::TearDown();
    }
    // Answers the next dialogs: picks `text` in the combo box named `box`, then OK.
    void Choose(const char* box, const char* text) {
        // The hook runs after Choose has returned, so it copies the two pointers; the strings
        // behind them must live until then, as literals do.
        glimra::vfw::testing::OnDriverDialogShown([this, box, text](QDialog& d) {
            ++shown;
            auto* combo = d.findChild<QComboBox*>(box);
            // A missing box and a missing entry both end up as -1 and are reported the same way.
            const int index = combo ? combo->findText(text) : -1;
            if (index < 0) {
                ADD_FAILURE() << "no " << box << " \"" << text << "\"";
                // ADD_FAILURE does not stop the test, and the dialog still has to be closed for
                // the message to return.
                d.reject();
                return;
            }
            combo->setCurrentIndex(index);
            d.accept();
        });
    }
    int shown = 0;
};

TEST_F(Dialogs, TheFormatDialogSetTo640x480MakesTheStatusReport640x480) {
    Choose("frameSize", "640 x 480");
    EXPECT_TRUE(Send(WM_CAP_DLG_VIDEOFORMAT));
    EXPECT_EQ(shown, 1);
    const CAPSTATUS s = Status();
    EXPECT_EQ(s.uiImageWidth, 640u);
    EXPECT_EQ(s.uiImageHeight, 480u);
    ASSERT_TRUE(Send(WM_CAP_GRAB_FRAME_NOSTOP)) << "frames of the new size arrive";
}

TEST_F(Dialogs, CancelOrTheQuitRequestKeepsTheFormat) {
    glimra::vfw::testing::OnDriverDialogShown([this](QDialog& d) {
        ++shown;
        // Another size is selected before the dialog is turned down, so there is a change that
        // could wrongly be kept.
        d.findChild<QComboBox*>("frameSize")->setCurrentIndex(2);
        d.reject();
    });
    EXPECT_TRUE(Send(WM_CAP_DLG_VIDEOFORMAT));
    glimra::vfw::testing::OnDriverDialogShown([this](QDialog& d) {
        ++shown;
        d.findChild<QComboBox*>("frameSize")->setCurrentIndex(2);
        // This hook neither accepts nor rejects: the quit request has to close the dialog by
        // itself, with the same effect as Cancel.
        PostQuitMessage(0);
    });
    EXPECT_TRUE(Send(WM_CAP_DLG_VIDEOFORMAT));
    // The dialog ends on the request without using it up. It is then reset so that it does not end
    // later message loops.
    EXPECT_TRUE(QuitRequested());
    ResetQuitRequest();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(Status().uiImageWidth, 160u);
}

TEST_F(Dialogs, TheDisplayDialogFailsWithoutShowingForASourceWithoutOverlay) {
    // Should the dialog appear after all, the hook closes it and counts it, and the test fails
    // instead of hanging.
    glimra::vfw::testing::OnDriverDialogShown([this](QDialog& d) {
        ++shown;
        d.accept();
    });
    EXPECT_FALSE(Send(WM_CAP_DLG_VIDEODISPLAY));
    EXPECT_EQ(shown, 0);
}

TEST_F(Dialogs, TheSourceDialogListsTheBridgesSources) {
    // Choose fails the test if the list has no such entry, so this also checks what is listed.
    Choose("source", "Test pattern");
    EXPECT_TRUE(Send(WM_CAP_DLG_VIDEOSOURCE));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(Send(WM_CAP_GRAB_FRAME_NOSTOP));
}

TEST_F(Dialogs, TheSourceDialogSetsThePatternsPictureControls) {
    auto meanOfNextFrame = [this] {
        EXPECT_TRUE(Send(WM_CAP_GRAB_FRAME_NOSTOP));
        // Lets the grabbed frame reach the widget before its pixels are read.
        ProcessPendingMessages();
        const QImage image = glimra::win::ClientWidget(cap)->grab().toImage().convertToFormat(
            QImage::Format_Grayscale8);
        double sum = 0;
        for (int y = 0; y < 100; ++y) // above the frame-number strip
            for (int x = 0; x < image.width(); ++x)
                sum += image.constScanLine(y)[x];
        // The mean grey level, 0 to 255, over the 100 rows summed above.
        return sum / (100.0 * image.width());
    };
    const double before = meanOfNextFrame();
    auto setBrightness = [this](int value) {
        glimra::vfw::testing::OnDriverDialogShown([this, value](QDialog& d) {
            ++shown;
            auto* slider = d.findChild<QSlider*>("Brightness");
            if (!slider) {
                ADD_FAILURE() << "no Brightness control";
                d.reject();
                return;
            }
            slider->setValue(value);
            d.accept();
        });
        EXPECT_TRUE(Send(WM_CAP_DLG_VIDEOSOURCE));
    };
    setBrightness(60);
    const double brighter = meanOfNextFrame();
    setBrightness(0); // the pattern's controls outlive the window, as a device's do
    EXPECT_EQ(shown, 2);
    // A setting of 60 must lift the mean by more than 40 levels, and 0 must bring it back to
    // within 10. This relies on the control standing at 0 when the test begins.
    EXPECT_GT(brighter, before + 40);
    EXPECT_NEAR(meanOfNextFrame(), before, 10);
}

TEST_F(Dialogs, TheCompressionDialogChoosesTheCodecOfCaptureFiles) {
    TempFolder folder;
    // The entry is picked by its visible text, while the file is later checked for the codec's
    // FFmpeg name, mjpeg.
    Choose("codec", "Motion JPEG");
    EXPECT_TRUE(Send(WM_CAP_DLG_VIDEOCOMPRESSION));
    ASSERT_EQ(shown, 1);
    const std::string path = folder.File("single.avi");
    ASSERT_TRUE(Send(WM_CAP_FILE_SET_CAPTURE_FILE, 0, path.c_str()));
    // Three single frames are enough to see the codec, with no timing or drops involved.
    ASSERT_TRUE(Send(WM_CAP_SINGLE_FRAME_OPEN));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Send(WM_CAP_SINGLE_FRAME));
    ASSERT_TRUE(Send(WM_CAP_SINGLE_FRAME_CLOSE));
    const auto info = glimra::vfw::testing::ProbeAvi(path, DecodeFrameNumber);
    ASSERT_TRUE(info.opened) << info.error;
    EXPECT_EQ(info.video.codec, "mjpeg");
    EXPECT_EQ(info.video.framesDecoded, 3);
}

} // namespace
