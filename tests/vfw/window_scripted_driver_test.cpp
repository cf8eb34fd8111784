// The scripted driver: its answers, and the failures a test gives it.
#include "vfw/support/window_test_util.h"

#include <gmock/gmock.h>

#include <array>
#include <cstring>

using namespace glimra::vfw;
using namespace glimra::vfw::window_testing;

namespace {

class Scripted : public CaptureWindowTest {
  protected:
    // As a member, the scripted driver is in place before SetUp runs and stays until after
    // TearDown.
    ScriptedDriverScope driver;
};

TEST_F(Scripted, AnswersWithTheScriptedNameSizeAndAudio) {
    // Scripted before connecting, so that the window meets these values when it first asks the
    // driver.
    driver->name = "Scripted camera";
    driver->imageWidth = 352;
    driver->imageHeight = 288;
    driver->overlayInUse = true;
    ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
    std::array<char, 80> name{};
    Send(WM_CAP_DRIVER_GET_NAME, name.size(), name.data());
    EXPECT_STREQ(name.data(), "Scripted camera");
    const CAPSTATUS s = Status();
    EXPECT_EQ(s.uiImageWidth, 352u);
    EXPECT_EQ(s.uiImageHeight, 288u);
    EXPECT_EQ(s.fOverlayWindow, TRUE);
    PCMWAVEFORMAT audio{};
    // The answer is the size of the format: 14 bytes of WAVEFORMAT and 2 for wBitsPerSample.
    EXPECT_EQ(Send(WM_CAP_GET_AUDIOFORMAT, sizeof audio, &audio), 16);
    EXPECT_EQ(audio.wf.nSamplesPerSec, 22050u);
    EXPECT_EQ(audio.wBitsPerSample, 8);
}

TEST_F(Scripted, TakesOrKeepsANewAudioFormatAsScripted) {
    ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
    // The fields agree with each other: 2 channels of 16 bits make blocks of 4 bytes, and 44100
    // blocks a second make 176400 bytes.
    PCMWAVEFORMAT wanted{{WAVE_FORMAT_PCM, 2, 44100, 176400, 4}, 16};
    PCMWAVEFORMAT back{};
    // Changed while connected, so the same window can be refused first and accepted afterwards.
    driver->acceptsAudioFormat = false;
    EXPECT_FALSE(Send(WM_CAP_SET_AUDIOFORMAT, sizeof wanted, &wanted));
    Send(WM_CAP_GET_AUDIOFORMAT, sizeof back, &back);
    // A refused format leaves the earlier rate of 22050 in force.
    EXPECT_EQ(back.wf.nSamplesPerSec, 22050u);
    driver->acceptsAudioFormat = true;
    EXPECT_TRUE(Send(WM_CAP_SET_AUDIOFORMAT, sizeof wanted, &wanted));
    Send(WM_CAP_GET_AUDIOFORMAT, sizeof back, &back);
    // Compares the whole record, so the driver may not adjust a single field of an accepted
    // format.
    EXPECT_EQ(std::memcmp(&back, &wanted, sizeof back), 0);
}

TEST_F(Scripted, ReportsTheScriptedCaptureFileAndElapsedTime) {
    driver->reportedCaptureFile = "D:\\ELSEWHERE.AVI";
    driver->captureElapsedMs = 4321;
    ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
    Send(WM_CAP_FILE_SET_CAPTURE_FILE, 0, "C:\\mine.avi");
    std::array<char, 100> name{};
    Send(WM_CAP_FILE_GET_CAPTURE_FILE, name.size(), name.data());
    // The file that the driver reports wins over the one set just before.
    EXPECT_STREQ(name.data(), "D:\\ELSEWHERE.AVI");
    // fYield is not set here, so the capture runs inside this message and the status can be read
    // right after it.
    EXPECT_TRUE(Send(WM_CAP_SEQUENCE));
    EXPECT_EQ(Status().dwCurrentTimeElapsedMS, 4321u);
}

TEST_F(Scripted, ScriptedFailuresReachTheCallbackAndChangeNothing) {
    // Failures are keyed by message: the driver answers this one with the given id and text
    // instead of carrying it out.
    driver->failures[WM_CAP_DRIVER_CONNECT] = {IDS_CAP_DRIVER_ERROR, "The camera is unplugged."};
    EXPECT_FALSE(Send(WM_CAP_DRIVER_CONNECT, 0));
    ASSERT_EQ(ErrorLog::All().size(), 1u);
    EXPECT_EQ(ErrorLog::All()[0].id, IDS_CAP_DRIVER_ERROR);
    EXPECT_EQ(ErrorLog::All()[0].text, "The camera is unplugged.");
    CAPSTATUS s;
    // A failed connection leaves the window without a driver, so it has no status to give.
    EXPECT_FALSE(Send(WM_CAP_GET_STATUS, sizeof s, &s));

    // Removes the scripted failure of the connection, which would otherwise refuse the next
    // attempt too.
    driver->failures.clear();
    driver->failures[WM_CAP_SET_SEQUENCE_SETUP] = {IDS_CAP_INFO, "No."};
    ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
    CAPTUREPARMS p;
    Send(WM_CAP_GET_SEQUENCE_SETUP, sizeof p, &p);
    p.fYield = TRUE;
    EXPECT_FALSE(Send(WM_CAP_SET_SEQUENCE_SETUP, sizeof p, &p));
    // Overwrites the TRUE set above with what the window holds; FALSE then shows that the refused
    // setup was not stored.
    Send(WM_CAP_GET_SEQUENCE_SETUP, sizeof p, &p);
    EXPECT_EQ(p.fYield, FALSE);
    // The log is not cleared in between, so the first error is still entry 0 and the new one is
    // entry 1.
    ASSERT_EQ(ErrorLog::All().size(), 2u);
    EXPECT_EQ(ErrorLog::All()[1].id, IDS_CAP_INFO);
    EXPECT_EQ(Status().dwReturn, DWORD(IDS_CAP_INFO)) << "the status keeps the last error";
}

} // namespace
