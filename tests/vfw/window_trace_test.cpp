// Tracing: every message to a capture window, decoded, one line each.
#include "vfw/support/window_test_util.h"
#include "vfw/window/trace.h"

#include <gmock/gmock.h>

#include <fstream>

using namespace glimra::vfw;
using namespace glimra::vfw::window_testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Returns the file's lines without their line ends. A file that does not exist gives an empty
// list, which the test without the setting relies on.
std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The caller gives 88 as the size of its record, which ends right after dwAudioBufferSize. The
// fields behind it must not be read, as a caller with a shorter record does not own that memory.
TEST(TraceLine, RecordsShowOnlyTheFieldsWithinTheSendersSize) {
    CAPTUREPARMS p{};
    p.dwRequestMicroSecPerFrame = 66667;
    p.dwAudioBufferSize = 9;
    // Set to a value other than zero, yet beyond the 88 bytes, so it must not appear in the line.
    p.AVStreamMaster = 1;
    const std::string line =
        DescribeCapMessage(7, WM_CAP_SET_SEQUENCE_SETUP, 88, reinterpret_cast<LPARAM>(&p), true, 1);
    EXPECT_THAT(line, StartsWith("hwnd=7 WM_CAP_SET_SEQUENCE_SETUP wParam=88 "
                                 "lParam={dwRequestMicroSecPerFrame=66667 "
                                 "fMakeUserHitOKToCapture=0 wPercentDropForError=0 "));
    EXPECT_THAT(line, HasSubstr("wStepCaptureAverageFrames=0 dwAudioBufferSize=9} result=1"));
    EXPECT_THAT(line, ::testing::Not(HasSubstr("AVStreamMaster")));

    // Here the size of 16 covers the whole record, so every field is listed.
    PCMWAVEFORMAT w{{1, 2, 44100, 176400, 4}, 16};
    EXPECT_EQ(
        DescribeCapMessage(7, WM_CAP_SET_AUDIOFORMAT, 16, reinterpret_cast<LPARAM>(&w), true, 1),
        "hwnd=7 WM_CAP_SET_AUDIOFORMAT wParam=16 lParam={wFormatTag=1 nChannels=2 "
        "nSamplesPerSec=44100 nAvgBytesPerSec=176400 nBlockAlign=4 wBitsPerSample=16} "
        "result=1");
}

// Covers how lParam is written for each kind of message: as quoted text, as a plain number, or as
// a note about a buffer that has not been filled yet.
TEST(TraceLine, NamesAreTextAndOtherParametersNumbers) {
    char name[80] = "Bridge";
    // The message has not returned yet, so the buffer's content means nothing: only its size is
    // shown, and there is no result.
    EXPECT_EQ(
        DescribeCapMessage(9, WM_CAP_DRIVER_GET_NAME, 80, reinterpret_cast<LPARAM>(name), false),
        "hwnd=9 WM_CAP_DRIVER_GET_NAME wParam=80 lParam=(buffer of 80)");
    EXPECT_EQ(
        DescribeCapMessage(9, WM_CAP_DRIVER_GET_NAME, 80, reinterpret_cast<LPARAM>(name), true, 1),
        "hwnd=9 WM_CAP_DRIVER_GET_NAME wParam=80 lParam=\"Bridge\" result=1");
    // Backslashes and quotes are escaped, so the end of the text stays recognisable: c:\a becomes
    // c:\\a within the quotes.
    EXPECT_EQ(DescribeCapMessage(9, WM_CAP_FILE_SAVEDIB, 0,
                                 reinterpret_cast<LPARAM>("c:\\a \"b\".dib"), true, 0),
              "hwnd=9 WM_CAP_FILE_SAVEDIB wParam=0 lParam=\"c:\\\\a \\\"b\\\".dib\" result=0");
    EXPECT_EQ(DescribeCapMessage(9, WM_CAP_PAL_AUTOCREATE, 5, 256, true, 1),
              "hwnd=9 WM_CAP_PAL_AUTOCREATE wParam=5 lParam=256 result=1");
    // A null pointer is written as 0 and not followed, although the message normally carries a
    // record.
    EXPECT_EQ(DescribeCapMessage(9, WM_CAP_GET_STATUS, 76, 0, true, 0),
              "hwnd=9 WM_CAP_GET_STATUS wParam=76 lParam=0 result=0");
}

class Trace : public CaptureWindowTest {
  protected:
    void SetUp() override {
        CaptureWindowTest::SetUp();
        // Set only after the base fixture is ready, so messages from its own set-up stay out of
        // the file and a test can list the exact lines.
        path = folder.File("trace.txt");
        setenv("GLIMRA_TRACE", path.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("GLIMRA_TRACE");
        CaptureWindowTest::TearDown();
    }
    TempFolder folder;
    std::string path;
};

// Reads the trace while the window is still in use, so each line must have reached the file by the
// time its message returned.
TEST_F(Trace, EveryMessageIsAppendedAsItReturns) {
    ScriptedDriverScope driver;
    driver->name = "Scripted";
    Send(WM_CAP_DRIVER_CONNECT, 0);
    char name[80];
    Send(WM_CAP_DRIVER_GET_NAME, sizeof name, name);
    char file[100] = "C:\\Capture.avi";
    Send(WM_CAP_FILE_SET_CAPTURE_FILE, 0, file);
    // The size of the array becomes wParam=100, and the text traced is what the window wrote into
    // the buffer, as the line is made on return.
    Send(WM_CAP_FILE_GET_CAPTURE_FILE, sizeof file, file);
    Send(WM_CAP_SET_PREVIEWRATE, 15);
    // The window handle is traced as a decimal number.
    const std::string h = "hwnd=" + std::to_string(cap) + " ";
    // ElementsAre demands these five lines in this order and no others, so a message traced twice
    // would fail too.
    EXPECT_THAT(
        Lines(path),
        ElementsAre(h + "WM_CAP_DRIVER_CONNECT wParam=0 lParam=0 result=1",
                    h + "WM_CAP_DRIVER_GET_NAME wParam=80 lParam=\"Scripted\" result=1",
                    h + "WM_CAP_FILE_SET_CAPTURE_FILE wParam=0 lParam=\"C:\\\\Capture.avi\" "
                        "result=1",
                    h + "WM_CAP_FILE_GET_CAPTURE_FILE wParam=100 "
                        "lParam=\"C:\\\\Capture.avi\" result=1",
                    h + "WM_CAP_SET_PREVIEWRATE wParam=15 lParam=0 result=1"));
}

TEST_F(Trace, NothingIsWrittenWithoutTheSetting) {
    // SetUp has switched tracing on with the window already there; removing the variable now must
    // still stop it.
    unsetenv("GLIMRA_TRACE");
    Send(WM_CAP_DRIVER_CONNECT, 0);
    EXPECT_TRUE(Lines(path).empty());
}

} // namespace
