// Captures through the capture window's messages, checked in the files with FFmpeg's demuxer.
#include "vfw/capture_ext.h"
#include "vfw/support/capture_avi_probe.h"

#include "vfw/dialogs/driver_dialogs.h"
#include "vfw/window/preview_widget.h"
#include "vfw/support/window_test_util.h"
#include "vfw/drivers/video_feed.h"
#include "win/qt_bridge.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTimer>
#include <gmock/gmock.h>

#include <cmath>
#include <filesystem>

using namespace glimra::vfw;
using namespace glimra::vfw::window_testing;
using glimra::vfw::testing::AviInfo;

namespace {

// Hands DecodeFrameNumber to the prober as the reader of each picture, which is how
// info.video.numbers comes to hold the pattern's own frame numbers.
AviInfo Probe(const std::string& path) {
    return glimra::vfw::testing::ProbeAvi(path, DecodeFrameNumber);
}

// Every picture in the file is a pattern frame, in order, with no more missing between
// neighbours than the capture counted as dropped.
void ExpectFramesInOrder(const AviInfo& info, DWORD dropped) {
    const auto& numbers = info.video.numbers;
    // A fatal assertion leaves only this helper. The calling test runs on, though it is marked as
    // failed.
    ASSERT_FALSE(numbers.empty());
    std::int64_t missing = 0;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        ASSERT_GE(numbers[i], 0) << "picture " << i << " carries no frame number";
        if (i > 0) {
            ASSERT_GT(numbers[i], numbers[i - 1]) << "picture " << i << " repeats or goes back";
            // Neighbours one apart add nothing. Numbers 4, 5, 8 add 0 and then 2, so two pictures
            // are missing.
            missing += numbers[i] - numbers[i - 1] - 1;
        }
    }
    // One missing number more than the count of drops is tolerated: with 1 drop counted, 2 missing
    // pass and 3 fail. Frames missing before the first picture or after the last are not seen
    // here.
    EXPECT_LE(missing, std::int64_t(dropped) + 1);
}

// Starts each test with a connected window, the preview on and the capture file named but not yet
// written. The temporary folder is a member, so it exists before SetUp and outlasts TearDown.
class WindowCapture : public CaptureWindowTest {
  protected:
    void SetUp() override {
        CaptureWindowTest::SetUp();
        // Makes drive C stand for the temporary folder, so that what the window writes to
        // C:\Capture.avi is what File() names. The variable belongs to the whole process, hence
        // the unsetenv in TearDown.
        setenv("GLIMRA_DRIVE_C", folder.Path().c_str(), 1);
        Send(WM_CAP_GLIMRA_SET_AUDIO_SOURCE, 0, "tone");
        ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
        Send(WM_CAP_SET_PREVIEW, 1);
        // This message takes milliseconds between preview frames, not frames per second. The rate
        // of a capture comes from the sequence setup instead.
        Send(WM_CAP_SET_PREVIEWRATE, 15);
        ASSERT_TRUE(Send(WM_CAP_FILE_SET_CAPTURE_FILE, 0, "C:\\Capture.avi"));
    }
    void TearDown() override {
        // A test's dialog handler may hold references to its locals, which are gone by now, so an
        // empty one takes its place.
        glimra::vfw::testing::OnDriverDialogShown({});
        unsetenv("GLIMRA_DRIVE_C");
        CaptureWindowTest::TearDown();
    }
    // Reads the current setup, changes these fields and writes it back, so the frame period and
    // the abort key stay as they were. With yield the sequence message returns while the capture
    // runs; without it, only when the capture has ended. Zero seconds means no time limit, so such
    // a capture needs something else to end it.
    void Setup(bool yield, int seconds, bool audio = false) {
        CAPTUREPARMS p;
        ASSERT_TRUE(Send(WM_CAP_GET_SEQUENCE_SETUP, 88, &p));
        p.fYield = yield;
        p.fLimitEnabled = seconds > 0;
        p.wTimeLimit = UINT(seconds);
        p.fCaptureAudio = audio;
        p.wPercentDropForError = 100; // a loaded test machine may drop a frame
        ASSERT_TRUE(Send(WM_CAP_SET_SEQUENCE_SETUP, 88, &p));
    }
    std::string File() const { return folder.File("Capture.avi"); }
    TempFolder folder;
};

TEST_F(WindowCapture, ATwoSecondCaptureAt15FpsHolds30FramesOfTheImageSize) {
    // Without yield the message returns after the capture has ended, so the status and the file
    // can be read straight away with no events pumped.
    Setup(false, 2);
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    const CAPSTATUS s = Status();
    EXPECT_FALSE(s.fCapturingNow);
    EXPECT_NEAR(double(s.dwCurrentVideoFrame), 30.0, 1.0);
    EXPECT_GE(s.dwCurrentTimeElapsedMS, 1900u);
    EXPECT_TRUE(s.fCapFileExists);
    const AviInfo info = Probe(File());
    ASSERT_TRUE(info.opened) << info.error;
    EXPECT_EQ(info.video.width, int(s.uiImageWidth));
    EXPECT_EQ(info.video.height, int(s.uiImageHeight));
    EXPECT_EQ(info.video.codec, "rawvideo");
    // The status counts dropped frames among the current ones, while the file decodes only the
    // pictures it really holds: 30 counted with 1 dropped must give 29.
    EXPECT_EQ(info.video.framesDecoded, int(s.dwCurrentVideoFrame - s.dwCurrentVideoFramesDropped));
    ExpectFramesInOrder(info, s.dwCurrentVideoFramesDropped);
    EXPECT_FALSE(info.audio.present);
    // Turns each error the window reported into a failure of its own, with its text, so a capture
    // that looks right but complained does not pass.
    for (const auto& e : ErrorLog::All())
        ADD_FAILURE() << e.id << " " << e.text;
}

TEST_F(WindowCapture, WithAudioTheFileHasPcmOfTheSetFormatForTheWholeDuration) {
    // Mono at 22050 Hz with 16 bits: 2 bytes per sample block, and so 22050 * 2 = 44100 bytes per
    // second. The fields must agree with each other.
    PCMWAVEFORMAT pcm{{WAVE_FORMAT_PCM, 1, 22050, 44100, 2}, 16};
    ASSERT_TRUE(Send(WM_CAP_SET_AUDIOFORMAT, sizeof pcm, &pcm));
    Setup(false, 2, true);
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    const CAPSTATUS s = Status();
    const AviInfo info = Probe(File());
    ASSERT_TRUE(info.opened) << info.error;
    ASSERT_TRUE(info.audio.present);
    EXPECT_EQ(info.audio.rate, 22050);
    EXPECT_EQ(info.audio.bits, 16);
    EXPECT_EQ(info.audio.channels, 1);
    EXPECT_EQ(info.audio.samples, std::int64_t(s.dwCurrentWaveSamples));
    const double seconds = s.dwCurrentVideoFrame / 15.0;
    // The sound is measured against the picture count, not the clock: 30 frames at 15 per second
    // are 2 seconds, or 44100 samples, give or take a tenth of a second (2205 samples).
    EXPECT_NEAR(double(info.audio.samples), seconds * 22050, 22050 * 0.1);
}

TEST_F(WindowCapture, AYieldCaptureReturnsAtOnceAndStopKeepsEveryFrame) {
    Setup(true, 0);
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    EXPECT_TRUE(Status().fCapturingNow);
    // The capture has no time limit, so the test waits for enough frames and then stops it itself.
    ASSERT_TRUE(PumpUntil([&] { return Status().dwCurrentVideoFrame >= 10; }));
    CAPTUREPARMS p;
    Send(WM_CAP_GET_SEQUENCE_SETUP, sizeof p, &p);
    EXPECT_FALSE(Send(WM_CAP_SET_SEQUENCE_SETUP, sizeof p, &p)) << "not while capturing";
    ASSERT_TRUE(Send(WM_CAP_STOP));
    // Stop is only a request in a yield capture: the end shows in the status later, so events are
    // pumped until it does.
    ASSERT_TRUE(PumpUntil([&] { return !Status().fCapturingNow; }));
    PumpFor(100);
    const CAPSTATUS s = Status();
    const AviInfo info = Probe(File());
    ASSERT_TRUE(info.opened) << info.error;
    EXPECT_EQ(info.video.framesDecoded, int(s.dwCurrentVideoFrame - s.dwCurrentVideoFramesDropped));
    ExpectFramesInOrder(info, s.dwCurrentVideoFramesDropped);
}

// The status callback is a plain function with no argument for a test's own data, so it records
// into this global, which the test must clear before use.
std::vector<int> statusIds;
LRESULT RecordStatus(HWND, int id, const char*) {
    statusIds.push_back(id);
    return 0;
}

TEST_F(WindowCapture, ProgressIsShownOverThePreviewWhileACaptureRuns) {
    statusIds.clear();
    ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_STATUS, 0, reinterpret_cast<LPARAM>(&RecordStatus)));
    // The cast yields null if the window's client widget is of another type, and the assertion
    // below then ends the test before the pointer is used.
    auto* widget = dynamic_cast<PreviewWidget*>(glimra::win::ClientWidget(cap));
    ASSERT_TRUE(widget);
    Setup(true, 0);
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    ASSERT_TRUE(PumpUntil([&] { return Status().dwCurrentVideoFrame >= 5; }));
    PumpFor(100);
    EXPECT_THAT(widget->Progress().toStdString(),
                ::testing::AllOf(::testing::HasSubstr("frames"), ::testing::HasSubstr("dropped"),
                                 ::testing::HasSubstr("Press Escape to stop")));
    // Both pictures are brought to one pixel format, since images of different formats do not
    // compare as equal even when they look the same. No events are pumped between the two, which
    // keeps the pair comparable.
    const QImage shown = widget->grab().toImage().convertToFormat(QImage::Format_RGB888);
    const QImage frame = widget->Image().convertToFormat(QImage::Format_RGB888);
    EXPECT_NE(shown.copy(0, 0, 100, 30), frame.copy(0, 0, 100, 30)) << "the text is painted";
    // A strip below the text, rows 60 to 99, must match the frame pixel for pixel: the progress is
    // drawn over the picture and does not replace or shift it.
    EXPECT_EQ(shown.copy(0, 60, 160, 40), frame.copy(0, 60, 160, 40)) << "over the frame";
    ASSERT_TRUE(Send(WM_CAP_STOP));
    ASSERT_TRUE(PumpUntil([&] { return !Status().fCapturingNow; }));
    PumpFor(100);
    EXPECT_TRUE(widget->Progress().isEmpty());
    // The match is exact, in order and number: one status at the start and one at the end, with no
    // progress status in between.
    EXPECT_THAT(statusIds, ::testing::ElementsAre(IDS_CAP_STAT_CAP_INIT, IDS_CAP_END));
}

TEST_F(WindowCapture, ACaptureWithoutAnAbortKeyNamesNone) {
    auto* widget = dynamic_cast<PreviewWidget*>(glimra::win::ClientWidget(cap));
    ASSERT_TRUE(widget);
    Setup(true, 0);
    // Read back after Setup, so that only the abort key differs from what Setup wrote.
    CAPTUREPARMS p;
    Send(WM_CAP_GET_SEQUENCE_SETUP, sizeof p, &p);
    p.vKeyAbort = 0;
    Send(WM_CAP_SET_SEQUENCE_SETUP, sizeof p, &p);
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    ASSERT_TRUE(PumpUntil([&] { return Status().dwCurrentVideoFrame >= 3; }));
    PumpFor(100);
    EXPECT_THAT(widget->Progress().toStdString(), ::testing::HasSubstr("frames"));
    EXPECT_THAT(widget->Progress().toStdString(), ::testing::Not(::testing::HasSubstr("stop")));
    ASSERT_TRUE(Send(WM_CAP_STOP));
    ASSERT_TRUE(PumpUntil([&] { return !Status().fCapturingNow; }));
}

TEST_F(WindowCapture, DestroyingTheWindowDuringAYieldCaptureLeavesACompleteFile) {
    Setup(true, 0);
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    ASSERT_TRUE(PumpUntil([&] { return Status().dwCurrentVideoFrame >= 8; }));
    ASSERT_TRUE(DestroyWindow(cap));
    cap = 0;
    // Nothing is pumped after DestroyWindow, so the file has to be complete by the time that call
    // returns.
    const AviInfo info = Probe(File());
    ASSERT_TRUE(info.opened) << info.error;
    EXPECT_GE(info.video.framesDecoded, 8);
    // The status went with the window, so the count of drops is unknown. A fixed allowance of 2
    // stands in for it, which lets up to 3 numbers be missing.
    ExpectFramesInOrder(info, 2);
}

TEST_F(WindowCapture, ClosingTheProgramsWindowDuringACaptureInsideItsMessageEndsItCleanly) {
    Setup(false, 0);
    // There is no time limit, so this timer is what ends the capture. It can fire only because
    // events are still handled while the sequence message runs. Destroying the top window takes
    // the capture window with it, in the middle of that message.
    QTimer::singleShot(800, [this] { DestroyWindow(top); });
    EXPECT_TRUE(Send(WM_CAP_SEQUENCE));
    EXPECT_FALSE(IsWindow(cap));
    // The handle is dead, so it is cleared to keep later code from using it.
    cap = 0;
    const AviInfo info = Probe(File());
    ASSERT_TRUE(info.opened) << info.error;
    // At 15 frames per second 800 ms would give about 12 frames; the bound of 5 leaves room for a
    // slow start.
    EXPECT_GE(info.video.framesDecoded, 5);
    ExpectFramesInOrder(info, 2);
}

TEST_F(WindowCapture, EscapeEndsACaptureRunningInsideItsMessage) {
    Setup(false, 0);
    QTimer::singleShot(1000, [this] {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b");
        // Sent straight to the widget, so the test does not depend on which window has the
        // keyboard focus.
        QApplication::sendEvent(glimra::win::ClientWidget(cap), &escape);
    });
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    const CAPSTATUS s = Status();
    EXPECT_FALSE(s.fCapturingNow);
    EXPECT_GE(s.dwCurrentVideoFrame, 8u);
    const AviInfo info = Probe(File());
    ASSERT_TRUE(info.opened) << info.error;
    EXPECT_EQ(info.video.framesDecoded, int(s.dwCurrentVideoFrame - s.dwCurrentVideoFramesDropped));
}

TEST_F(WindowCapture, TheAbortKeyAlsoEndsAYieldCapture) {
    Setup(true, 0);
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    ASSERT_TRUE(PumpUntil([&] { return Status().dwCurrentVideoFrame >= 5; }));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b");
    QApplication::sendEvent(glimra::win::ClientWidget(cap), &escape);
    // The key is delivered before sendEvent returns, but the capture may end later, so its end is
    // waited for.
    ASSERT_TRUE(PumpUntil([&] { return !Status().fCapturingNow; }));
    const CAPSTATUS s = Status();
    const AviInfo info = Probe(File());
    ASSERT_TRUE(info.opened) << info.error;
    EXPECT_EQ(info.video.framesDecoded, int(s.dwCurrentVideoFrame - s.dwCurrentVideoFramesDropped));
}

TEST_F(WindowCapture, TheConfirmationDialogCanCancelTheCapture) {
    CAPTUREPARMS p;
    Send(WM_CAP_GET_SEQUENCE_SETUP, sizeof p, &p);
    p.fMakeUserHitOKToCapture = TRUE;
    p.fLimitEnabled = TRUE;
    p.wTimeLimit = 1;
    Send(WM_CAP_SET_SEQUENCE_SETUP, sizeof p, &p);
    bool accept = false;
    int shown = 0;
    // One handler serves both attempts. It reads accept by reference, so flipping the flag changes
    // its answer from cancel to OK, and shown counts one dialog for each attempt.
    glimra::vfw::testing::OnDriverDialogShown([&](QDialog& d) {
        ++shown;
        accept ? d.accept() : d.reject();
    });
    EXPECT_FALSE(Send(WM_CAP_SEQUENCE));
    // A cancelled capture must not even create the file.
    EXPECT_FALSE(std::filesystem::exists(File()));
    accept = true;
    EXPECT_TRUE(Send(WM_CAP_SEQUENCE));
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(Probe(File()).opened);
}

TEST_F(WindowCapture, ASourceFailingMidCaptureIsReportedAndKeepsTheFramesTaken) {
    ScriptedDriverScope driver;
    driver->realFrames = true;
    driver->failDuringCapture = {{10, {IDS_CAP_DRIVER_ERROR, "The scripted camera broke."}}};
    // SetUp connected before the scripted driver was in place, so the window has to connect again
    // to get it.
    ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
    Setup(false, 5);
    ErrorLog::Clear();
    // A source that fails midway still lets the message succeed, since the frames taken are kept;
    // the failure shows only in the error callback.
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    ASSERT_EQ(ErrorLog::All().size(), 1u);
    EXPECT_EQ(ErrorLog::All()[0].id, IDS_CAP_DRIVER_ERROR);
    EXPECT_EQ(ErrorLog::All()[0].text, "The scripted camera broke.");
    const AviInfo info = Probe(File());
    ASSERT_TRUE(info.opened) << info.error;
    // The script fails the source at 10, and exactly the 10 frames before that must be in the
    // file.
    EXPECT_EQ(info.video.framesDecoded, 10);
    ExpectFramesInOrder(info, 0);
}

TEST_F(WindowCapture, SaveAsCopiesTheCaptureAndAllocatePreparesTheFile) {
    ASSERT_TRUE(Send(WM_CAP_FILE_ALLOCATE, 0, LPARAM(8 << 20)));
    EXPECT_GE(std::filesystem::file_size(File()), std::uintmax_t(8 << 20));
    Setup(false, 1);
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    const DWORD frames = Status().dwCurrentVideoFrame - Status().dwCurrentVideoFramesDropped;
    ASSERT_TRUE(Send(WM_CAP_FILE_SAVEAS, 0, "c:\\Copy.avi"));
    const AviInfo copy = Probe(folder.File("Copy.avi"));
    ASSERT_TRUE(copy.opened) << copy.error;
    EXPECT_EQ(copy.video.framesDecoded, int(frames));
    // The capture file was set aside at 8 MiB (8 << 20 = 8388608 bytes). The copy must be smaller,
    // so it may not carry the unused space along.
    EXPECT_LT(std::filesystem::file_size(folder.File("Copy.avi")), std::uintmax_t(8 << 20));

    ErrorLog::Clear();
    EXPECT_FALSE(Send(WM_CAP_FILE_SAVEAS, 0, "c:\\missing\\Copy.avi"));
    ASSERT_EQ(ErrorLog::All().size(), 1u);
    EXPECT_THAT(ErrorLog::All()[0].text, ::testing::HasSubstr("missing"));
}

TEST_F(WindowCapture, ACaptureFileThatCannotBeCreatedIsReportedWithItsPath) {
    // Naming a file in a folder that does not exist succeeds; the error comes only when a capture
    // tries to create it.
    ASSERT_TRUE(Send(WM_CAP_FILE_SET_CAPTURE_FILE, 0, "C:\\no\\such\\dir\\Capture.avi"));
    Setup(false, 1);
    EXPECT_FALSE(Send(WM_CAP_SEQUENCE));
    ASSERT_EQ(ErrorLog::All().size(), 1u);
    // The report gives the path on the host, with forward slashes, not the name as the program
    // passed it.
    EXPECT_THAT(ErrorLog::All()[0].text, ::testing::HasSubstr("no/such/dir"));
    EXPECT_FALSE(Status().fCapturingNow);
    EXPECT_TRUE(Send(WM_CAP_GRAB_FRAME_NOSTOP)) << "the window stays usable";
}

TEST_F(WindowCapture, SequenceNoFileCountsFramesAndWritesNothing) {
    Setup(false, 1);
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE_NOFILE));
    EXPECT_NEAR(double(Status().dwCurrentVideoFrame), 15.0, 1.0);
    // SetUp has named a capture file, so this shows that neither naming it nor capturing without a
    // file creates it.
    EXPECT_FALSE(std::filesystem::exists(File()));
}

// What would change a running capture, or the file a single-frame capture writes, is refused
// without a word; a second capture is refused with the reason; the capture is untouched.
TEST_F(WindowCapture, WhileACaptureRunsWhatWouldChangeItIsRefused) {
    const char* other = "C:\\Other.avi";
    const struct {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
        // Whether the message is refused while a single-frame file is open too. A running capture
        // refuses all the cases; an open single-frame file refuses only those marked true.
        bool refusedWhileSingleFrame;
    } cases[] = {
        {WM_CAP_DRIVER_CONNECT, 0, 0, false},
        {WM_CAP_SET_USER_DATA, 0, 7, false},
        {WM_CAP_SET_CALLBACK_FRAME, 0, 0, true},
        {WM_CAP_FILE_SET_CAPTURE_FILE, 0, reinterpret_cast<LPARAM>(other), true},
        {WM_CAP_FILE_ALLOCATE, 0, 1024, false},
        {WM_CAP_GRAB_FRAME_NOSTOP, 0, 0, false},
        {WM_CAP_PAL_AUTOCREATE, 1, 16, false},
        {WM_CAP_SINGLE_FRAME_OPEN, 0, 0, true},
    };
    Setup(true, 0);
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    ErrorLog::Clear();
    for (const auto& c : cases)
        EXPECT_EQ(Send(c.msg, c.wParam, c.lParam), FALSE) << CapMessageName(c.msg);
    EXPECT_TRUE(ErrorLog::All().empty());
    EXPECT_FALSE(Send(WM_CAP_SEQUENCE));
    ASSERT_EQ(ErrorLog::All().size(), 1u);
    EXPECT_EQ(ErrorLog::All()[0].id, IDS_CAP_RECORDING_ERROR);
    EXPECT_TRUE(Status().fCapturingNow) << "the capture goes on";
    // The refused message carried 7, so a 0 here shows that the value was dropped and not merely
    // answered with FALSE.
    EXPECT_EQ(Send(WM_CAP_GET_USER_DATA), 0);
    ASSERT_TRUE(Send(WM_CAP_STOP));
    ASSERT_TRUE(PumpUntil([&] { return !Status().fCapturingNow; }));
    EXPECT_FALSE(Send(WM_CAP_STOP)) << "nothing left to stop";

    ASSERT_TRUE(Send(WM_CAP_SINGLE_FRAME_OPEN));
    ErrorLog::Clear();
    for (const auto& c : cases) {
        if (c.refusedWhileSingleFrame) {
            EXPECT_EQ(Send(c.msg, c.wParam, c.lParam), FALSE) << CapMessageName(c.msg);
        }
    }
    EXPECT_TRUE(Send(WM_CAP_SET_USER_DATA, 0, 7)) << "the rest is taken";
    EXPECT_EQ(Send(WM_CAP_GET_USER_DATA), 7);
    EXPECT_FALSE(Send(WM_CAP_SEQUENCE));
    ASSERT_EQ(ErrorLog::All().size(), 1u);
    EXPECT_EQ(ErrorLog::All()[0].id, IDS_CAP_RECORDING_ERROR);
    ASSERT_TRUE(Send(WM_CAP_SINGLE_FRAME_CLOSE));
    // The single-frame file was opened and closed with no frame taken, and the capture file must
    // still open.
    const AviInfo info = Probe(File());
    ASSERT_TRUE(info.opened) << info.error;
}

TEST_F(WindowCapture, ThreeSingleFramesGiveAThreeFrameFile) {
    ASSERT_TRUE(Send(WM_CAP_SINGLE_FRAME_OPEN));
    EXPECT_FALSE(Send(WM_CAP_SINGLE_FRAME_OPEN)) << "already open";
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Send(WM_CAP_SINGLE_FRAME));
    ASSERT_TRUE(Send(WM_CAP_SINGLE_FRAME_CLOSE));
    EXPECT_FALSE(Send(WM_CAP_SINGLE_FRAME)) << "closed";
    const AviInfo info = Probe(File());
    ASSERT_TRUE(info.opened) << info.error;
    EXPECT_EQ(info.video.framesDecoded, 3);
    // Single frames are taken whenever the program asks, so the gaps between their numbers mean
    // little. The wide allowance leaves order and the absence of repeats as the real check.
    ExpectFramesInOrder(info, 1000);
}

struct PeriodCase {
    DWORD requested; // what the setup asks for
    DWORD inEffect;  // the period the window holds it to
};
// GoogleTest finds this by its name and argument type and uses it to show the parameter in
// messages instead of raw bytes.
void PrintTo(const PeriodCase& c, std::ostream* os) {
    *os << c.requested << " us";
}

class ClockedCapture : public WindowCapture, public ::testing::WithParamInterface<PeriodCase> {};

// The source opens at the rate the file is written at, and a time-limited capture's frames,
// dropped ones included, cover the time it took: a period shorter than any source delivers
// neither stretches the capture nor hides its drops. The bounds on time are wide on purpose.
TEST_P(ClockedCapture, SourceFileAndDropsRunAtThePeriodInEffect) {
    const PeriodCase c = GetParam();
    Setup(false, 1);
    // Setup has already written the limit and yield fields; this second round reads them back and
    // changes only the period.
    CAPTUREPARMS p;
    ASSERT_TRUE(Send(WM_CAP_GET_SEQUENCE_SETUP, sizeof p, &p));
    p.dwRequestMicroSecPerFrame = c.requested;
    ASSERT_TRUE(Send(WM_CAP_SET_SEQUENCE_SETUP, sizeof p, &p));
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    const CAPSTATUS s = Status();
    const AviInfo info = Probe(File());
    ASSERT_TRUE(info.opened) << info.error;
    const double period = c.inEffect / 1e6;
    EXPECT_NEAR(info.video.fps, 1 / period, 1e-3);
    ASSERT_GT(s.dwCurrentVideoFrame, 0u);
    // The one-second limit caps the count: 1 / 0.066667 rounds to 15 frames, and a period of 1000
    // us gives 1000. Dropped frames are part of the count.
    EXPECT_LE(s.dwCurrentVideoFrame, DWORD(std::lround(1 / period)));
    EXPECT_NEAR(info.video.durationSeconds, s.dwCurrentVideoFrame * period, period / 2);
    EXPECT_EQ(info.video.framesDecoded, int(s.dwCurrentVideoFrame - s.dwCurrentVideoFramesDropped));
    const double coveredMs = s.dwCurrentVideoFrame * period * 1000;
    // Frames times period should come near the time measured: 15 frames of 66.667 ms cover 1000
    // ms. If drops went uncounted, the covered time would fall short.
    EXPECT_NEAR(coveredMs, double(s.dwCurrentTimeElapsedMS), 0.4 * s.dwCurrentTimeElapsedMS);
    // The pattern numbers its frames at the rate it was opened at: at the file's rate no
    // picture can sit in a slot before the one its number names.
    const auto& placed = info.video.timeSlots;
    const auto& numbers = info.video.numbers;
    ASSERT_EQ(placed.size(), numbers.size());
    // Both sides are distances from the first picture: if the numbers go from 3 to 5, the second
    // picture must sit at least 2 slots after the first.
    for (std::size_t i = 1; i < placed.size(); ++i)
        ASSERT_GE(placed[i] - placed[0], numbers[i] - numbers[0]) << "picture " << i;
    ExpectFramesInOrder(info, s.dwCurrentVideoFramesDropped);
}

// The first case asks for 1 us and is held to 1000 us; the second is taken as asked. The last
// argument names the cases 1us and 66667us, since test names must be unique and free of
// punctuation.
INSTANTIATE_TEST_SUITE_P(Periods, ClockedCapture,
                         ::testing::Values(PeriodCase{1, 1000}, PeriodCase{66667, 66667}),
                         [](const auto& info) { return std::to_string(info.param.requested) + "us"; });

} // namespace
