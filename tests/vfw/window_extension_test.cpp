// The capture window's extension: the per-window source, codec and audio source, the lists,
// and a second capture asked of a window that captures.
#include "vfw/capture_ext.h"
#include "vfw/support/capture_avi_probe.h"
#include "vfw/support/window_test_util.h"
#include "vfw/drivers/video_feed.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

using namespace glimra::vfw;
using namespace glimra::vfw::window_testing;
using ::testing::HasSubstr;

namespace {

// The codec of the file's video stream as the ffprobe command names it.
std::string ProbedCodec(const std::string& path) {
    // csv=p=0 leaves out the section name, so the output is the bare codec name and a line end,
    // such as "mpeg4\n", which the loop below trims.
    const std::string command = "ffprobe -v error -select_streams v:0 -show_entries "
                                "stream=codec_name -of csv=p=0 '" + path + "'";
    std::string out;
    // If the command cannot be started the result stays empty, and the caller's comparison fails
    // with a readable message.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// Gives each test a window already connected to driver 0, whose capture file lies in a temporary
// folder. The Windows name "C:\Capture.avi" and folder.File("Capture.avi") are the same file, so a
// test captures through the first and inspects it through the second.
class WindowExtension : public CaptureWindowTest {
  protected:
    void SetUp() override {
        CaptureWindowTest::SetUp();
        setenv("GLIMRA_DRIVE_C", folder.Path().c_str(), 1);
        ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
        ASSERT_TRUE(Send(WM_CAP_FILE_SET_CAPTURE_FILE, 0, "C:\\Capture.avi"));
    }
    void TearDown() override {
        // The variables outlive the test unless removed. The folder is a member and goes only with
        // the fixture object, after the base class has torn down.
        unsetenv("GLIMRA_DRIVE_C");
        unsetenv("GLIMRA_TRACE");
        CaptureWindowTest::TearDown();
    }
    // Serves the messages that take a buffer size in wParam and a buffer in lParam. The 256 is
    // also what the trace test expects to see as wParam.
    std::string Text(UINT msg) {
        char buffer[256] = {};
        EXPECT_TRUE(Send(msg, sizeof buffer, buffer));
        return buffer;
    }
    // Reads the current setup first so that fields not named here keep their values. With yield
    // the capture runs on a worker and WM_CAP_SEQUENCE returns while it goes on; without it the
    // message returns once the capture has ended. Zero seconds means no time limit.
    void Setup(bool yield, UINT seconds) {
        CAPTUREPARMS p;
        ASSERT_TRUE(Send(WM_CAP_GET_SEQUENCE_SETUP, sizeof p, &p));
        p.fYield = yield;
        p.fLimitEnabled = seconds > 0;
        p.wTimeLimit = seconds;
        p.fCaptureAudio = FALSE;
        // The share of dropped frames cannot exceed 100 percent, so a slow machine does not add a
        // drop error to the log.
        p.wPercentDropForError = 100;
        ASSERT_TRUE(Send(WM_CAP_SET_SEQUENCE_SETUP, sizeof p, &p));
    }
    TempFolder folder;
};

TEST_F(WindowExtension, TheSourceReopensAtTheNearestFormatAndIsReadBack) {
    EXPECT_EQ(Text(WM_CAP_GLIMRA_GET_SOURCE), "testpattern");
    BITMAPINFOHEADER h{};
    ASSERT_TRUE(Send(WM_CAP_GET_VIDEOFORMAT, sizeof h, &h));
    h.biWidth = 320;
    h.biHeight = 240;
    // The size read back belongs to the old width and height.
    h.biSizeImage = 0;
    ASSERT_TRUE(Send(WM_CAP_SET_VIDEOFORMAT, sizeof h, &h));
    // Naming the same source again still reopens it. 320x240 differs from the 160x120 a fresh
    // connect starts with, so a fall back to the start format would show in the status.
    ASSERT_TRUE(Send(WM_CAP_GLIMRA_SET_SOURCE, 0, "testpattern"));
    EXPECT_EQ(Text(WM_CAP_GLIMRA_GET_SOURCE), "testpattern");
    EXPECT_EQ(Status().uiImageWidth, 320u) << "the format is kept across the switch";
    EXPECT_EQ(Status().uiImageHeight, 240u);
    EXPECT_TRUE(ErrorLog::All().empty());

    char small[4];
    EXPECT_FALSE(Send(WM_CAP_GLIMRA_GET_SOURCE, sizeof small, small));
    EXPECT_STREQ(small, "tes");
}

TEST_F(WindowExtension, ASourceThatCannotOpenIsReportedAndTheOldOneStays) {
    // Three ways to fail: a known kind with a missing device, an unknown name, and an empty one.
    for (const char* bad : {"v4l2:/dev/video99", "nosuchsource", ""}) {
        ErrorLog::Clear();
        EXPECT_FALSE(Send(WM_CAP_GLIMRA_SET_SOURCE, 0, bad)) << bad;
        ASSERT_EQ(ErrorLog::All().size(), 1u) << bad;
        EXPECT_EQ(ErrorLog::All()[0].id, IDS_CAP_VIDEO_OPEN_ERROR) << bad;
        EXPECT_FALSE(ErrorLog::All()[0].text.empty());
        EXPECT_EQ(Text(WM_CAP_GLIMRA_GET_SOURCE), "testpattern") << bad;
    }
    EXPECT_TRUE(Send(WM_CAP_GRAB_FRAME_NOSTOP)) << "the window still delivers frames";
}

TEST_F(WindowExtension, TheSourceSetBeforeConnectingIsTheOneOpened) {
    // SetUp has already connected, so the window is disconnected first. The source is then set
    // with no driver present and has to be remembered until the connect, which would fail if it
    // went by the variable.
    ASSERT_TRUE(Send(WM_CAP_DRIVER_DISCONNECT));
    setenv("GLIMRA_VIDEO_SOURCE", "v4l2:/dev/video99", 1); // the default would fail
    ASSERT_TRUE(Send(WM_CAP_GLIMRA_SET_SOURCE, 0, "testpattern"));
    EXPECT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
    EXPECT_EQ(Text(WM_CAP_GLIMRA_GET_SOURCE), "testpattern");
}

TEST_F(WindowExtension, TheCodecSetIsTheOneInTheFile) {
    // The quality travels in wParam and the encoder's name in lParam. The matching GET returns the
    // quality as its result, 40 here, not TRUE.
    ASSERT_TRUE(Send(WM_CAP_GLIMRA_SET_CODEC, 40, "mpeg4"));
    char name[32] = {};
    EXPECT_EQ(Send(WM_CAP_GLIMRA_GET_CODEC, sizeof name, name), 40);
    EXPECT_STREQ(name, "mpeg4");
    // Without yield the file is finished when WM_CAP_SEQUENCE returns, so it can be probed at
    // once.
    Setup(false, 1);
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    EXPECT_EQ(ProbedCodec(folder.File("Capture.avi")), "mpeg4");

    ASSERT_TRUE(Send(WM_CAP_GLIMRA_SET_CODEC, 0, "mjpeg"));
    EXPECT_EQ(Send(WM_CAP_GLIMRA_GET_CODEC, sizeof name, name), VideoCodecChoice{}.quality)
        << "0 asks for the codec's default quality";
    // Captures into the same file again, so a codec change that did not take would still probe as
    // mpeg4.
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    EXPECT_EQ(ProbedCodec(folder.File("Capture.avi")), "mjpeg");
}

TEST_F(WindowExtension, AnUnknownCodecOrQualityIsRefusedAndTheCodecKept) {
    // A codec that none of the refused cases names, so a partly applied change cannot pass for the
    // kept one. The 101 below is one past the top of the quality range.
    ASSERT_TRUE(Send(WM_CAP_GLIMRA_SET_CODEC, 0, "ffv1"));
    const struct {
        const char* encoder;
        WPARAM quality;
    } cases[] = {{"nosuchcodec", 50}, {"mpeg4", 101}, {"", 0}};
    for (const auto& c : cases) {
        ErrorLog::Clear();
        EXPECT_FALSE(Send(WM_CAP_GLIMRA_SET_CODEC, c.quality, c.encoder)) << c.encoder;
        ASSERT_EQ(ErrorLog::All().size(), 1u) << c.encoder;
        EXPECT_EQ(ErrorLog::All()[0].id, IDS_CAP_COMPRESSOR_ERROR);
        char name[32] = {};
        Send(WM_CAP_GLIMRA_GET_CODEC, sizeof name, name);
        EXPECT_STREQ(name, "ffv1");
    }
}

TEST_F(WindowExtension, TheAudioSourceIsTheWindowsOwnAndTheEnvironmentOnlyItsStart) {
    // The window exists since SetUp, so this change comes too late for its audio source.
    // GLIMRA_VIDEO_SOURCE differs: it counts at connect time.
    setenv("GLIMRA_AUDIO_SOURCE", "pulse:elsewhere", 1);
    EXPECT_EQ(Text(WM_CAP_GLIMRA_GET_AUDIO_SOURCE), "tone") << "read when the window was made";
    ASSERT_TRUE(Send(WM_CAP_GLIMRA_SET_AUDIO_SOURCE, 0, "tone"));
    Setup(false, 1);
    // Setup turns audio off, so the parameters are read back and only that field is switched on.
    CAPTUREPARMS p;
    Send(WM_CAP_GET_SEQUENCE_SETUP, sizeof p, &p);
    p.fCaptureAudio = TRUE;
    Send(WM_CAP_SET_SEQUENCE_SETUP, sizeof p, &p);
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    EXPECT_GT(Status().dwCurrentWaveSamples, 0u) << "recorded from the tone, not the variable";
    setenv("GLIMRA_AUDIO_SOURCE", "tone", 1); // as the tests' environment has it
}

TEST_F(WindowExtension, EverySettingIsRefusedWhileACaptureRuns) {
    // With no time limit the capture cannot end by itself between the refusals; only WM_CAP_STOP
    // ends it.
    Setup(true, 0);
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    // The values are ones the window accepts when idle, so the running capture is the only ground
    // for refusing them.
    EXPECT_FALSE(Send(WM_CAP_GLIMRA_SET_SOURCE, 0, "testpattern"));
    EXPECT_FALSE(Send(WM_CAP_GLIMRA_SET_CODEC, 0, "mjpeg"));
    EXPECT_FALSE(Send(WM_CAP_GLIMRA_SET_AUDIO_SOURCE, 0, "tone"));
    ASSERT_TRUE(Send(WM_CAP_STOP));
    // The stop is only a request to the worker, so the test pumps messages until the capture has
    // really ended, before the window and folder go.
    ASSERT_TRUE(PumpUntil([&] { return !Status().fCapturingNow; }));
}

TEST_F(WindowExtension, TheMessagesAreTracedByName) {
    const std::string trace = folder.File("trace.txt");
    setenv("GLIMRA_TRACE", trace.c_str(), 1);
    Send(WM_CAP_GLIMRA_SET_CODEC, 30, "mjpeg");
    Text(WM_CAP_GLIMRA_GET_SOURCE);
    // The file is read right after the messages, so each trace line must be written out by the
    // time its Send returns.
    std::ifstream in(trace);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_THAT(all, HasSubstr("WM_CAP_GLIMRA_SET_CODEC wParam=30 lParam=\"mjpeg\" result=1"));
    // The GET line shows the text handed back, so it can only be written after the message was
    // handled.
    EXPECT_THAT(all, HasSubstr("WM_CAP_GLIMRA_GET_SOURCE wParam=256 lParam=\"testpattern\" result=1"));
}

// A second capture asked of a window that captures is refused with an error, at once, whether
// the first runs on its worker or inside its own message (asked from its yield callback).
class SecondSequence : public WindowExtension, public ::testing::WithParamInterface<bool> {
  protected:
    // Static because the callback is a plain function that receives only the window. -1 means not
    // asked yet, which neither TRUE nor FALSE can be mistaken for.
    static inline LRESULT refused = -1;
    static LRESULT AskAgain(HWND hwnd) {
        // The yield callback runs again and again during a capture, so it asks just once, which
        // keeps the log at one error. Returning TRUE lets the first capture go on.
        if (refused == -1) refused = SendMessageA(hwnd, WM_CAP_SEQUENCE, 0, 0);
        return TRUE;
    }
};

TEST_P(SecondSequence, IsRefusedWithAnErrorAndTheFirstGoesOn) {
    const bool yield = GetParam();
    // The static keeps its value from one parameter to the next; without the reset the callback
    // would never ask in a later run.
    refused = -1;
    Setup(yield, 2);
    if (!yield) {
        ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_YIELD, 0, LPARAM(&SecondSequence::AskAgain)));
    }
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    if (yield) {
        ASSERT_TRUE(Status().fCapturingNow);
        refused = Send(WM_CAP_SEQUENCE);
        ASSERT_TRUE(PumpUntil([&] { return !Status().fCapturingNow; }));
    }
    EXPECT_EQ(refused, FALSE);
    // Exactly one error also means the first capture reported none of its own.
    ASSERT_EQ(ErrorLog::All().size(), 1u);
    EXPECT_EQ(ErrorLog::All()[0].id, IDS_CAP_RECORDING_ERROR);
    EXPECT_THAT(ErrorLog::All()[0].text, HasSubstr("already running"));
    const CAPSTATUS s = Status();
    // The limit is 2 seconds; 1800 ms leaves 200 ms of slack, yet a first capture cut short by the
    // second request would fall far below it.
    EXPECT_GE(s.dwCurrentTimeElapsedMS, 1800u) << "the first capture ran to its time limit";
    const auto info = glimra::vfw::testing::ProbeAvi(folder.File("Capture.avi"), DecodeFrameNumber);
    ASSERT_TRUE(info.opened) << info.error;
    // Dropped frames count in dwCurrentVideoFrame but do not decode from the file: 30 frames with
    // 2 dropped must give 28.
    EXPECT_EQ(info.video.framesDecoded, int(s.dwCurrentVideoFrame - s.dwCurrentVideoFramesDropped));
}

INSTANTIATE_TEST_SUITE_P(Yield, SecondSequence, ::testing::Bool());

TEST(CaptureLists, TheTestPatternAndTheCompressionDialogsCodecsAreListed) {
    const auto sources = glimra::ListCaptureSources();
    ASSERT_FALSE(sources.empty());
    // Which devices come earlier depends on the machine, so only the last entry is checked.
    const auto& pattern = sources.back();
    EXPECT_EQ(pattern.id, "testpattern");
    EXPECT_EQ(pattern.kind, glimra::CaptureSourceKind::TestPattern);
    EXPECT_EQ(pattern.label, "Test pattern");
    const auto has = [&](const char* pixelFormat, int w, int h, DWORD compression) {
        return std::any_of(pattern.formats.begin(), pattern.formats.end(), [&](const auto& f) {
            return f.pixelFormat == pixelFormat && f.width == w && f.height == h &&
                   f.compression == compression && f.frameRates.empty();
        });
    };
    EXPECT_TRUE(has("bgr24", 160, 120, BI_RGB));
    // The code is stored lowest byte first: 59 55 59 32 spell Y, U, Y, 2.
    EXPECT_TRUE(has("yuyv422", 640, 480, 0x32595559)); // YUY2

    const auto codecs = glimra::ListCaptureCodecs();
    const auto dialog = AvailableVideoCodecs();
    // Must stop the test on a mismatch, since the loop indexes both lists with the same i.
    ASSERT_EQ(codecs.size(), dialog.size());
    for (std::size_t i = 0; i < codecs.size(); ++i) {
        EXPECT_EQ(codecs[i].encoder, dialog[i].encoder);
        EXPECT_EQ(codecs[i].name, dialog[i].label);
        EXPECT_EQ(codecs[i].hasQuality, dialog[i].hasQuality);
    }
    // Two empty lists would pass everything above, and front() needs an entry.
    ASSERT_FALSE(codecs.empty());
    EXPECT_EQ(codecs.front().encoder, "rawvideo");
    EXPECT_EQ(codecs.front().name, "Uncompressed frames (DIB)");
}

} // namespace
