// With the real bridge driver and its test pattern: preview, captures, grabs and files.
#include "support/glimra_fixture.h"
#include "support/media_probe.h"

#include "vfw/dialogs/driver_dialogs.h"
#include "win/qt_bridge.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace glimra::test {
namespace {

namespace fs = std::filesystem;

// Each test starts with a control already connected to the driver, acts through its properties,
// and then checks the resulting file, picture or status. An empty errors_ shows that the driver
// raised no dialog on the way.
class RealDriver : public RealDriverFixture {
  protected:
    void SetUp() override {
        RealDriverFixture::SetUp();
        glimra_ = ConnectedRealGlimra();
    }
    // Asks the current capture window directly, bypassing the control, so the control's values can
    // be compared with it. The struct starts zeroed, so an unanswered message reads as a zero
    // image size.
    CAPSTATUS Status() const {
        CAPSTATUS status{};
        SendMessageA(CapWnd, WM_CAP_GET_STATUS, sizeof status, reinterpret_cast<LPARAM>(&status));
        return status;
    }
    // Errors would show a dialog; each is recorded and answered.
    DialogAnswerer errors_{{"OK", "&No"}};
    TGlimra* glimra_ = nullptr;
};

// Gives a null image when the handle has no widget, so callers check isNull() or loop over its
// zero height.
QImage Shot(HWND hwnd) {
    QWidget* widget = glimra::win::ClientWidget(hwnd);
    return widget ? widget->grab().toImage() : QImage();
}

TEST_F(RealDriver, PreviewShowsChangingFramesAtTheImageSize) {
    char name[80] = {};
    char version[40] = {};
    ASSERT_TRUE(capGetDriverDescriptionA(0, name, sizeof name, version, sizeof version));
    EXPECT_EQ(glimra_->Drivername(), name);
    const CAPSTATUS status = Status();
    EXPECT_GT(status.uiImageWidth, 0u);
    EXPECT_EQ(glimra_->ClientWidth(), static_cast<int>(status.uiImageWidth));
    EXPECT_EQ(glimra_->ClientHeight(), static_cast<int>(status.uiImageHeight));
    EXPECT_TRUE(status.fLiveWindow);

    // Pending messages are handled first so that the reference picture is taken from a window that
    // has caught up.
    ProcessPendingMessages();
    const QImage first = Shot(CapWnd);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.width(), static_cast<int>(status.uiImageWidth));
    bool changed = false;
    // Polls every 50 ms and stops at the first picture that differs, so the 20 seconds are spent
    // in full only when the preview stands still. Messages must be pumped in each round, as
    // sleeping alone would let no new frame be shown.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!changed && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ProcessPendingMessages();
        changed = Shot(CapWnd) != first;
    }
    EXPECT_TRUE(changed);
    EXPECT_TRUE(errors_.Shown().empty());
}

// The file is probed straight after StartCapture, which returns once the capture is complete. The
// file may last 1.5 to 2.5 seconds, while the control's own clock is held closer, to 1800 to 2200
// ms.
TEST_F(RealDriver, TimeLimitedCaptureWritesAnAviOfAboutTwoSeconds) {
    const std::string path = PathOf("limited.avi");
    glimra_->UseTimeLimit(true);
    glimra_->TimeLimit(2);
    glimra_->SetDefaultFileName(path);
    glimra_->StartCapture(true);
    EXPECT_TRUE(errors_.Shown().empty());
    const MediaProbe probe = ProbeMedia(path);
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.format, "avi");
    EXPECT_NEAR(probe.seconds, 2.0, 0.5);
    EXPECT_GT(probe.videoPackets, 0);
    EXPECT_NEAR(glimra_->CapTimeInMSec(), 2000, 200);
}

TEST_F(RealDriver, CaptureAudioAddsAnAudioStream) {
    const std::string path = PathOf("audio.avi");
    glimra_->CaptureAudio(true);
    glimra_->UseTimeLimit(true);
    glimra_->TimeLimit(1);
    glimra_->SetDefaultFileName(path);
    glimra_->StartCapture(true);
    EXPECT_TRUE(errors_.Shown().empty());
    const MediaProbe probe = ProbeMedia(path);
    ASSERT_TRUE(probe.opened);
    EXPECT_TRUE(probe.hasAudio);
    EXPECT_GT(probe.videoPackets, 0);
}

TEST_F(RealDriver, GrabbedFrameSavesAsBmpOfTheImageSize) {
    const std::string path = PathOf("frame.bmp");
    glimra_->GrabFrame(true);
    glimra_->SaveFileDIB(path);
    EXPECT_TRUE(errors_.Shown().empty());
    int width = 0, height = 0;
    ASSERT_TRUE(BmpSize(path, width, height));
    const CAPSTATUS status = Status();
    EXPECT_EQ(width, static_cast<int>(status.uiImageWidth));
    EXPECT_EQ(height, static_cast<int>(status.uiImageHeight));
}

TEST_F(RealDriver, GrabbedFrameCopiesToTheClipboard) {
    // Cleared first so that an image left by an earlier copy cannot pass for this one.
    QGuiApplication::clipboard()->clear();
    glimra_->GrabFrame(true);
    glimra_->EditCopy(true);
    EXPECT_TRUE(errors_.Shown().empty());
    const QImage image = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(image.isNull());
    const CAPSTATUS status = Status();
    EXPECT_EQ(image.width(), static_cast<int>(status.uiImageWidth));
    EXPECT_EQ(image.height(), static_cast<int>(status.uiImageHeight));
}

// Frames are added by call and not by a clock, so the packet count must be exactly 3, without the
// tolerance that timed captures need. The file is closed before it is probed.
TEST_F(RealDriver, SingleFramesMakeAThreeFrameAvi) {
    const std::string path = PathOf("single.avi");
    glimra_->SetDefaultFileName(path);
    glimra_->SingleFrameOpen(true);
    for (int i = 0; i < 3; ++i)
        glimra_->SingleFrame(true);
    glimra_->SingleFrameClose(true);
    EXPECT_TRUE(errors_.Shown().empty());
    const MediaProbe probe = ProbeMedia(path);
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.videoPackets, 3);
}

TEST_F(RealDriver, SaveFileAsCopiesTheCapture) {
    const std::string path = PathOf("original.avi");
    const std::string copy = PathOf("copy.avi");
    glimra_->UseTimeLimit(true);
    glimra_->TimeLimit(1);
    glimra_->SetDefaultFileName(path);
    glimra_->StartCapture(true);
    glimra_->SaveFileAs(copy);
    EXPECT_TRUE(errors_.Shown().empty());
    ASSERT_TRUE(fs::exists(copy));
    // Without an argument SaveFileAs reads back the name last saved to.
    EXPECT_EQ(glimra_->SaveFileAs(), copy);
    const MediaProbe original = ProbeMedia(path);
    const MediaProbe copied = ProbeMedia(copy);
    ASSERT_TRUE(copied.opened);
    // Compared with the original and not with a fixed number, because a timed capture's packet
    // count can vary from run to run.
    EXPECT_EQ(copied.videoPackets, original.videoPackets);
}

TEST_F(RealDriver, DestroyingAConnectedPreviewingControlLeavesNoCaptureWindow) {
    ASSERT_TRUE(glimra_->EnablePreview());
    // The handle is kept in a local because CapWnd may no longer hold it after Destroy. Checking
    // that it is a window beforehand gives the later EXPECT_FALSE its meaning.
    const HWND cap = CapWnd;
    ASSERT_TRUE(IsWindow(cap));
    Destroy(glimra_);
    EXPECT_FALSE(IsWindow(cap));
    EXPECT_EQ(glimra::win::ClientWidget(cap), nullptr);
    EXPECT_EQ(CurrentAudio, nullptr);
    // Whatever is still queued for the destroyed window is handled here, within the test, and must
    // do no harm.
    ProcessPendingMessages();
}

// The start camera cannot be opened: its error shows once, the control keeps the classic size
// (a black picture) and Source still switches it to the test pattern.
class RealDriverStart : public RealDriverFixture {
  protected:
    // The dialog handler refers to locals of the test body, so it must go before another dialog
    // can call it. The environment belongs to the whole process, so the source is set back to the
    // test pattern for the tests that follow.
    void TearDown() override {
        glimra::vfw::testing::OnDriverDialogShown({});
        setenv("GLIMRA_VIDEO_SOURCE", "testpattern", 1);
        RealDriverFixture::TearDown();
    }
    DialogAnswerer errors_{{"OK"}};
};

TEST_F(RealDriverStart, ASourceThatCannotOpenLocksNobodyOut) {
    // Must be set before the control connects, since connecting opens the source. That is why this
    // fixture, unlike RealDriver, does not connect in SetUp.
    setenv("GLIMRA_VIDEO_SOURCE", "v4l2:/dev/video-missing", 1);
    TGlimra* glimra = ConnectedRealGlimra();
    ASSERT_EQ(errors_.Shown().size(), 1u);
    EXPECT_THAT(errors_.Shown()[0].text, ::testing::HasSubstr("/dev/video-missing"));
    EXPECT_EQ(glimra->ClientWidth(), 160);
    EXPECT_EQ(glimra->ClientHeight(), 120);
    // Samples every fourth pixel in both directions, 40 x 30 points at 160 x 120, and calls the
    // picture lit at the first grey value above 40 of 255. A null picture counts as black.
    auto lit = [] {
        const QImage shot = Shot(CapWnd);
        for (int y = 0; y < shot.height(); y += 4)
            for (int x = 0; x < shot.width(); x += 4)
                if (qGray(shot.pixel(x, y)) > 40) return true;
        return false;
    };
    EXPECT_FALSE(lit()) << "black until a source opens";
    bool shown = false;
    // Installed before VideoSourceDlg because the dialog is answered during that call. `shown`
    // proves that it did appear.
    glimra::vfw::testing::OnDriverDialogShown([&](QDialog& d) {
        shown = true;
        auto* sources = d.findChild<QComboBox*>("source");
        ASSERT_NE(sources, nullptr);
        sources->setCurrentIndex(sources->findText("Test pattern"));
        d.accept();
    });
    glimra->VideoSourceDlg(true);
    EXPECT_TRUE(shown);
    bool pattern = false;
    // Waits for up to 60 rounds of 50 ms, about 3 seconds, and leaves at the first lit picture.
    for (int i = 0; i < 60 && !pattern; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ProcessPendingMessages();
        pattern = lit();
    }
    EXPECT_TRUE(pattern) << "the preview shows the pattern";
    // Still the one error from the start: switching the source added none, and it left the control
    // at its classic width.
    EXPECT_EQ(errors_.Shown().size(), 1u);
    EXPECT_EQ(glimra->ClientWidth(), 160);
}

} // namespace
} // namespace glimra::test
