// Connecting drivers, their names, the capture file's name, and messages at the wrong time.
#include "vfw/support/window_test_util.h"

#include "vfw/dialogs/driver_dialogs.h"
#include "vfw/window/preview_widget.h"
#include "win/qt_bridge.h"

#include <QComboBox>
#include <QDialog>
#include <gmock/gmock.h>

#include <array>
#include <cstring>

using namespace glimra::vfw;
using namespace glimra::vfw::window_testing;
using ::testing::HasSubstr;

namespace {

// Sends WM_CAP messages to a capture window and judges them by three things: the result, the bytes
// left in the caller's buffer, and what the error callback put in ErrorLog. The tests connect
// driver 0 themselves where they need it, and the file name and user data tests work without one.
// Buffers are filled with a marker such as '#' or 0xCC beforehand, so both a missing terminator
// and a write past the stated size show. Refusals come in two kinds: a failed connect reports an
// error, while a message sent without a driver just returns 0.
class Driver : public CaptureWindowTest {};

TEST_F(Driver, DriverZeroIsTheBridgeAndNamesItself) {
    ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
    std::array<char, 80> name;
    name.fill('#');
    ASSERT_TRUE(Send(WM_CAP_DRIVER_GET_NAME, name.size(), name.data()));
    EXPECT_STREQ(name.data(), "Glimra video bridge");

    std::array<char, 8> small;
    small.fill('#');
    // Five bytes hold four characters and the terminator: "Glim" lands in small[0] to small[3],
    // the zero in small[4], and small[5] keeps its '#'. The result is FALSE although the shortened
    // text was delivered.
    EXPECT_FALSE(Send(WM_CAP_DRIVER_GET_NAME, 5, small.data())) << "the name did not fit";
    EXPECT_STREQ(small.data(), "Glim");
    EXPECT_EQ(small[5], '#');
    // A size of 0 leaves no room even for a terminator, so the 'G' from the call before must
    // survive.
    EXPECT_FALSE(Send(WM_CAP_DRIVER_GET_NAME, 0, small.data()));
    EXPECT_EQ(small[0], 'G');

    char desc[80], version[80];
    EXPECT_TRUE(capGetDriverDescriptionA(0, desc, sizeof desc, version, sizeof version));
    EXPECT_STREQ(desc, "Glimra video bridge");
    EXPECT_FALSE(capGetDriverDescriptionA(1, desc, sizeof desc, version, sizeof version));
}

TEST_F(Driver, AMissingDriverIsReportedAndTheWindowStaysUsable) {
    EXPECT_FALSE(Send(WM_CAP_DRIVER_CONNECT, 3));
    ASSERT_EQ(ErrorLog::All().size(), 1u);
    EXPECT_EQ(ErrorLog::All()[0].id, IDS_CAP_VIDEO_OPEN_ERROR);
    EXPECT_THAT(ErrorLog::All()[0].text, HasSubstr("driver 3"));
    EXPECT_EQ(ErrorLog::All()[0].hwnd, cap);
    CAPSTATUS s;
    EXPECT_FALSE(Send(WM_CAP_GET_STATUS, sizeof s, &s)) << "nothing is connected";

    // The failed connect must not leave the window half connected, or this one would be refused.
    EXPECT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
    EXPECT_EQ(Status().uiImageWidth, 160u);
}

// The driver stays connected without a picture: the error says why, the status keeps the
// classic size, and the dialogs still choose another source.
TEST_F(Driver, AStartSourceThatCannotOpenIsReportedAndLocksNobodyOut) {
    setenv("GLIMRA_VIDEO_SOURCE", "v4l2:/dev/video-missing", 1);
    EXPECT_FALSE(Send(WM_CAP_DRIVER_CONNECT, 0)) << "not the source asked for";
    // The environment belongs to the whole process, so the variable is put back right after the
    // one connect that needs it, before an ASSERT can leave the test early.
    setenv("GLIMRA_VIDEO_SOURCE", "testpattern", 1);
    ASSERT_EQ(ErrorLog::All().size(), 1u);
    EXPECT_EQ(ErrorLog::All()[0].id, IDS_CAP_VIDEO_OPEN_ERROR);
    EXPECT_THAT(ErrorLog::All()[0].text, HasSubstr("/dev/video-missing"));
    EXPECT_THAT(ErrorLog::All()[0].text, HasSubstr("No such file or directory"));
    const CAPSTATUS dark = Status();
    EXPECT_EQ(dark.uiImageWidth, 160u);
    EXPECT_EQ(dark.uiImageHeight, 120u);

    auto* preview = dynamic_cast<PreviewWidget*>(glimra::win::ClientWidget(cap));
    ASSERT_TRUE(preview);
    ASSERT_TRUE(Send(WM_CAP_SET_PREVIEWRATE, 33));
    ASSERT_TRUE(Send(WM_CAP_SET_PREVIEW, TRUE));
    // At 33 ms a frame, 100 ms is time for about three preview ticks, so a null image is not just
    // a preview that has yet to start.
    PumpFor(100);
    EXPECT_TRUE(preview->Image().isNull()) << "black until a source opens";

    std::vector<std::string> shown;
    // The hook accepts each dialog as it appears, which lets the Send that opened it return. Only
    // a dialog with a "source" box gets a new choice; the other is accepted as it stands.
    glimra::vfw::testing::OnDriverDialogShown([&](QDialog& d) {
        shown.push_back(d.windowTitle().toStdString());
        if (auto* sources = d.findChild<QComboBox*>("source"))
            sources->setCurrentIndex(sources->findText("Test pattern"));
        d.accept();
    });
    EXPECT_TRUE(Send(WM_CAP_DLG_VIDEOFORMAT));
    EXPECT_TRUE(Send(WM_CAP_DLG_VIDEOSOURCE));
    // The hook holds a reference to the local vector, so it is removed before the test ends.
    glimra::vfw::testing::OnDriverDialogShown({});
    EXPECT_THAT(shown, ::testing::ElementsAre("Video Format", "Video Source"));
    // Preview was switched on while no source was open and is not asked for again, so a picture
    // here also shows that the setting outlived the change of source.
    EXPECT_TRUE(PumpUntil([&] { return !preview->Image().isNull(); })) << "the pattern shows";
    EXPECT_EQ(ErrorLog::All().size(), 1u);
    EXPECT_EQ(Status().uiImageWidth, 160u);
    EXPECT_TRUE(Send(WM_CAP_GRAB_FRAME_NOSTOP));
}

TEST_F(Driver, WithoutAnErrorCallbackFailuresPassSilently) {
    // A null address removes the callback; the FALSE result is then the only sign of failure.
    Send(WM_CAP_SET_CALLBACK_ERROR, 0, 0);
    EXPECT_FALSE(Send(WM_CAP_DRIVER_CONNECT, 5));
    EXPECT_TRUE(ErrorLog::All().empty());
}

TEST_F(Driver, MessagesNeedingTheDriverFailAfterDisconnecting) {
    ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
    ASSERT_TRUE(Send(WM_CAP_DRIVER_DISCONNECT));
    EXPECT_FALSE(Send(WM_CAP_DRIVER_DISCONNECT));
    std::array<unsigned char, 128> buffer;
    buffer.fill(0xCC);
    for (UINT msg : {WM_CAP_GET_STATUS, WM_CAP_DRIVER_GET_NAME, WM_CAP_DRIVER_GET_CAPS,
                     WM_CAP_GET_VIDEOFORMAT})
        EXPECT_EQ(Send(msg, buffer.size(), buffer.data()), 0) << CapMessageName(msg);
    // The four queries share one buffer, so a single check after the loop catches a write by any
    // of them.
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](auto b) { return b == 0xCC; }));
    for (UINT msg :
         {WM_CAP_SET_PREVIEW, WM_CAP_SET_PREVIEWRATE, WM_CAP_GRAB_FRAME, WM_CAP_GRAB_FRAME_NOSTOP,
          WM_CAP_EDIT_COPY, WM_CAP_SEQUENCE, WM_CAP_SEQUENCE_NOFILE, WM_CAP_SINGLE_FRAME_OPEN,
          WM_CAP_SINGLE_FRAME, WM_CAP_SINGLE_FRAME_CLOSE, WM_CAP_DLG_VIDEOFORMAT,
          WM_CAP_DLG_VIDEOSOURCE, WM_CAP_DLG_VIDEODISPLAY, WM_CAP_DLG_VIDEOCOMPRESSION, WM_CAP_STOP,
          WM_CAP_ABORT})
        EXPECT_EQ(Send(msg, 1), FALSE) << CapMessageName(msg);
    EXPECT_EQ(Send(WM_CAP_FILE_SAVEDIB, 0, "/tmp/never.dib"), FALSE);
    // Being without a driver is answered by the result alone, with no call to the error callback.
    EXPECT_TRUE(ErrorLog::All().empty());
    EXPECT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0)) << "and it connects again";
}

TEST_F(Driver, MessagesToADestroyedWindowDoNothing) {
    ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
    Send(WM_CAP_SET_PREVIEW, 1);
    // Preview is running when the window is destroyed, and pumping before and after gives late
    // frames a chance to arrive at a dead window.
    PumpFor(100);
    ASSERT_TRUE(DestroyWindow(cap));
    PumpFor(50);
    CAPSTATUS s;
    std::memset(&s, 0xCC, sizeof s);
    EXPECT_EQ(Send(WM_CAP_GET_STATUS, sizeof s, &s), 0);
    EXPECT_EQ(Send(WM_CAP_DRIVER_CONNECT, 0), 0);
    EXPECT_EQ(s.uiImageWidth, 0xCCCCCCCCu);
    // The handle is dead, so the fixture's copy is cleared to keep later code from using it.
    cap = 0;
}

TEST_F(Driver, CaptureFileNameDefaultsAndIsReturnedWithinTheBuffer) {
    std::array<char, 100> buffer;
    ASSERT_TRUE(Send(WM_CAP_FILE_GET_CAPTURE_FILE, buffer.size(), buffer.data()));
    EXPECT_STREQ(buffer.data(), "C:\\CAPTURE.AVI");

    // 99 characters and a terminator just fill the 100-byte buffer below, 100 miss by one, and 300
    // go well past MAX_PATH.
    for (std::size_t length : {99u, 100u, 300u}) {
        SCOPED_TRACE(length);
        // The 7 is "C:\" (3) plus ".avi" (4), so a length of 99 takes 92 times 'n'.
        const std::string name = "C:\\" + std::string(length - 7, 'n') + ".avi";
        ASSERT_EQ(name.size(), length);
        ASSERT_TRUE(Send(WM_CAP_FILE_SET_CAPTURE_FILE, 0, name.c_str()));

        std::vector<char> own(length + 1 + 16, '#');
        EXPECT_TRUE(Send(WM_CAP_FILE_GET_CAPTURE_FILE, length + 1, own.data()));
        EXPECT_EQ(std::string(own.data()), name);
        EXPECT_EQ(own[length + 1], '#');

        std::vector<char> hundred(100 + 16, '#');
        EXPECT_EQ(Send(WM_CAP_FILE_GET_CAPTURE_FILE, 100, hundred.data()),
                  length < 100 ? TRUE : FALSE);
        // For 99 this is the whole name, for 100 it lacks the final 'i', and for 300 it is the
        // first 99 characters.
        EXPECT_EQ(std::string(hundred.data()), name.substr(0, 99));
        EXPECT_EQ(hundred[100], '#') << "nothing past the sender's 100 bytes";
    }

    ErrorLog::Clear();
    EXPECT_FALSE(Send(WM_CAP_FILE_SET_CAPTURE_FILE, 0, ""));
    ASSERT_EQ(ErrorLog::All().size(), 1u);
    EXPECT_EQ(ErrorLog::All()[0].id, IDS_CAP_CANTOPEN);
    std::vector<char> after(400);
    Send(WM_CAP_FILE_GET_CAPTURE_FILE, after.size(), after.data());
    EXPECT_EQ(std::string(after.data()).size(), 300u) << "an empty name keeps the last one";
}

TEST_F(Driver, UserDataIsKept) {
    EXPECT_TRUE(Send(WM_CAP_SET_USER_DATA, 0, LPARAM(0x1234)));
    EXPECT_EQ(Send(WM_CAP_GET_USER_DATA), 0x1234);
}

} // namespace
