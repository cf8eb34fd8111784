// Callbacks that end the window, its driver or its capture from inside a capture, and the
// window taking commands as soon as its status says a capture is over.
#include "vfw/capture_ext.h"
#include "vfw/support/capture_avi_probe.h"
#include "vfw/support/window_test_util.h"

#include "vfw/drivers/video_feed.h"

#include <algorithm>
#include <filesystem>
#include <thread>

using namespace glimra::vfw;
using namespace glimra::vfw::window_testing;

namespace {

// Runs a capture for each combination of callback, action and yield mode, and has the callback
// destroy the window, disconnect the driver, send a second sequence or stop while the capture is
// under way. The fixture arms the global gArmed, Register installs the case's callback, and that
// callback reaches Fire, which acts on its first call and notes its thread. The test then pumps
// until the capture is over and checks the thread, the action's effect, the file and the window.
// The CaptureOver tests cover commands sent right after a capture ends and a driver disconnected
// as one starts.
enum class Point { StatusStart, StatusEnd, Error, Frame, Yield, VideoStream, WaveStream };
enum class Action { Destroy, Disconnect, Sequence, Stop };

// These strings become parts of gtest parameter names, which may hold only letters, digits and
// underscores, so a new enumerator needs a name of that kind.
const char* Name(Point p) {
    switch (p) {
    case Point::StatusStart: return "StatusAtStart";
    case Point::StatusEnd: return "StatusAtEnd";
    case Point::Error: return "Error";
    case Point::Frame: return "Frame";
    case Point::Yield: return "Yield";
    case Point::VideoStream: return "VideoStream";
    case Point::WaveStream: return "WaveStream";
    }
    return "?";
}
const char* Name(Action a) {
    switch (a) {
    case Action::Destroy: return "Destroy";
    case Action::Disconnect: return "Disconnect";
    case Action::Sequence: return "Sequence";
    case Action::Stop: return "Stop";
    }
    return "?";
}

// What the callback under test does, the first time it is called where the case says.
struct Armed {
    HWND window = 0;
    Action action = Action::Stop;
    // Counts the calls after the first too, so zero means that the callback was not reached at
    // all.
    int fired = 0;
    // Starts as neither TRUE nor FALSE, so a nested send that never took place cannot pass for a
    // refusal.
    LRESULT nestedSequence = -1;
    std::thread::id thread;
};
// The callbacks are plain functions given no context of the test's, so what they are to do and
// what they saw is kept in a global.
Armed gArmed;

void Fire(HWND hwnd) {
    // The count rises before the action runs, so a callback entered again from within
    // DestroyWindow or SendMessageA sees 1 and returns at once instead of acting twice.
    if (gArmed.fired++ > 0) return;
    gArmed.thread = std::this_thread::get_id();
    switch (gArmed.action) {
    case Action::Destroy:
        DestroyWindow(hwnd);
        break;
    case Action::Disconnect:
        SendMessageA(hwnd, WM_CAP_DRIVER_DISCONNECT, 0, 0);
        break;
    case Action::Sequence:
        // SendMessageA returns once the window has answered, so this is the answer to the nested
        // command itself.
        gArmed.nestedSequence = SendMessageA(hwnd, WM_CAP_SEQUENCE, 0, 0);
        break;
    case Action::Stop:
        SendMessageA(hwnd, WM_CAP_STOP, 0, 0);
        break;
    }
}

LRESULT OnStatusStart(HWND hwnd, int id, const char*) {
    if (id == IDS_CAP_STAT_CAP_INIT) Fire(hwnd);
    return TRUE;
}
LRESULT OnStatusEnd(HWND hwnd, int id, const char*) {
    if (id == IDS_CAP_END) Fire(hwnd);
    return TRUE;
}
// Takes the error log's place as the window's callback, so it passes each error on to the log
// before it acts.
LRESULT OnError(HWND hwnd, int id, const char* text) {
    ErrorLog::Callback(hwnd, id, text);
    if (id == IDS_CAP_DRIVER_ERROR) Fire(hwnd);
    return TRUE;
}
// Serves both the frame and the video stream callback; Register decides which of the two leads
// here.
LRESULT OnFrame(HWND hwnd, VIDEOHDR*) {
    Fire(hwnd);
    return TRUE;
}
LRESULT OnYield(HWND hwnd) {
    Fire(hwnd);
    return TRUE;
}
LRESULT OnWave(HWND hwnd, WAVEHDR*) {
    Fire(hwnd);
    return TRUE;
}

struct Case {
    Point point;
    Action action;
    bool yield;
    // The stream and yield callbacks of a capture on its worker run on the worker's thread.
    bool OnWorkerThread() const {
        // Without yield the answer is false for every point. With it, Yield gives true but Frame
        // gives false, as frame, status and error callbacks are expected on the window's thread
        // even then.
        return yield &&
               (point == Point::Yield || point == Point::VideoStream || point == Point::WaveStream);
    }
};

// Builds names such as StatusAtStart_Destroy_InMessage; gtest needs them to be unique, which holds
// as Cases lists each combination once.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return std::string(Name(info.param.point)) + "_" + Name(info.param.action) +
           (info.param.yield ? "_OnWorker" : "_InMessage");
}

class CallbackEndsThings : public CaptureWindowTest, public ::testing::WithParamInterface<Case> {
  protected:
    void SetUp() override {
        CaptureWindowTest::SetUp();
        setenv("GLIMRA_DRIVE_C", folder.Path().c_str(), 1);
        Send(WM_CAP_GLIMRA_SET_AUDIO_SOURCE, 0, "tone");
        driver->realFrames = true;
        // The failure ends every capture after a count of frames, whatever the load.
        driver->failDuringCapture = {{20, {IDS_CAP_DRIVER_ERROR, "The scripted camera broke."}}};
        // Clears the count, thread and nested answer left by the case before; the window and
        // action have to be set after it.
        gArmed = {};
        gArmed.window = cap;
        gArmed.action = GetParam().action;
    }
    void TearDown() override {
        unsetenv("GLIMRA_DRIVE_C");
        CaptureWindowTest::TearDown();
    }
    void Register(Point point) {
        switch (point) {
        case Point::StatusStart:
            ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_STATUS, 0, LPARAM(&OnStatusStart)));
            break;
        case Point::StatusEnd:
            ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_STATUS, 0, LPARAM(&OnStatusEnd)));
            break;
        case Point::Error:
            ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_ERROR, 0, LPARAM(&OnError)));
            break;
        case Point::Frame:
            ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_FRAME, 0, LPARAM(&OnFrame)));
            break;
        case Point::Yield:
            ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_YIELD, 0, LPARAM(&OnYield)));
            break;
        case Point::VideoStream:
            ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_VIDEOSTREAM, 0, LPARAM(&OnFrame)));
            break;
        case Point::WaveStream:
            ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_WAVESTREAM, 0, LPARAM(&OnWave)));
            break;
        }
    }
    // A capture counts as over when the window is gone, when its status is refused for want of a
    // driver, or when the status says so. The window is checked first, so no message goes to a
    // destroyed handle.
    bool Over() {
        if (!IsWindow(cap)) return true;
        CAPSTATUS s{};
        if (!Send(WM_CAP_GET_STATUS, sizeof s, &s)) return true; // disconnected
        return !s.fCapturingNow;
    }
    // Fixture members outlive TearDown, so the folder is still there while the base class takes
    // the window down.
    TempFolder folder;
    ScriptedDriverScope driver;
};

TEST_P(CallbackEndsThings, TheWindowSurvivesAndTheFileIsWhole) {
    const Case c = GetParam();
    ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
    Send(WM_CAP_SET_PREVIEW, 1);
    Send(WM_CAP_SET_PREVIEWRATE, 15);
    ASSERT_TRUE(Send(WM_CAP_FILE_SET_CAPTURE_FILE, 0, "C:\\Capture.avi"));
    CAPTUREPARMS p;
    ASSERT_TRUE(Send(WM_CAP_GET_SEQUENCE_SETUP, sizeof p, &p));
    p.fYield = c.yield;
    p.fLimitEnabled = TRUE;
    p.wTimeLimit = 8; // a backstop: the scripted failure ends the capture long before
    p.fCaptureAudio = TRUE;
    // The share of dropped frames cannot exceed 100 percent, so drops on a loaded machine raise no
    // error of their own.
    p.wPercentDropForError = 100;
    ASSERT_TRUE(Send(WM_CAP_SET_SEQUENCE_SETUP, sizeof p, &p));
    Register(c.point);
    // The refusal looked for below comes as an error and needs the log installed. Error is not a
    // worker point, so this never replaces OnError.
    if (c.OnWorkerThread()) {
        ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_ERROR, 0, LPARAM(&ErrorLog::Callback)));
    }
    ErrorLog::Clear();

    // The answer is left unchecked, since it depends on what the callback did to the window or the
    // capture meanwhile.
    Send(WM_CAP_SEQUENCE);
    // Both conditions are needed: the callback may have fired while the capture is still winding
    // down.
    ASSERT_TRUE(PumpUntil([&] { return gArmed.fired > 0 && Over(); }))
        << "the callback was called " << gArmed.fired << " times";
    PumpUntil([&] { return Over(); });
    if (c.OnWorkerThread()) {
        EXPECT_NE(gArmed.thread, std::this_thread::get_id());
    } else {
        EXPECT_EQ(gArmed.thread, std::this_thread::get_id());
    }

    switch (c.action) {
    case Action::Destroy:
        EXPECT_FALSE(IsWindow(cap));
        break;
    case Action::Disconnect: {
        CAPSTATUS s;
        EXPECT_FALSE(Send(WM_CAP_GET_STATUS, sizeof s, &s)) << "still connected";
        break;
    }
    case Action::Sequence:
        // Told while the capture runs, a second one is refused; the end's status and errors
        // that come with the end may start the next.
        if (c.point != Point::StatusEnd && c.point != Point::Error) {
            EXPECT_EQ(gArmed.nestedSequence, FALSE) << "a second capture started in the first";
        }
        // From the worker the refusal is told on the window's thread, naming the message.
        if (c.OnWorkerThread()) {
            const auto& errors = ErrorLog::All();
            EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const auto& e) {
                return e.id == IDS_CAP_RECORDING_ERROR &&
                       e.text.find("WM_CAP_SEQUENCE sent from the capture's worker thread") !=
                           std::string::npos;
            })) << "no refusal told";
        }
        break;
    case Action::Stop:
        break;
    }
    // GLIMRA_DRIVE_C maps drive C to the test's folder, so this is the file set above as
    // C:\Capture.avi. It has to open after every action, Destroy included.
    const auto info = glimra::vfw::testing::ProbeAvi(folder.File("Capture.avi"), DecodeFrameNumber);
    ASSERT_TRUE(info.opened) << info.error;

    if (!IsWindow(cap)) return;
    // The window still works: connected again where the callback disconnected, it grabs.
    if (c.action == Action::Disconnect) {
        ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
    }
    EXPECT_TRUE(Send(WM_CAP_GRAB_FRAME_NOSTOP));
    EXPECT_TRUE(Send(WM_CAP_FILE_SAVEAS, 0, "C:\\Copy.avi"));
}

// Two yield modes, seven points and four actions give 56 cases.
std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (bool yield : {false, true})
        for (Point point : {Point::StatusStart, Point::StatusEnd, Point::Error, Point::Frame,
                            Point::Yield, Point::VideoStream, Point::WaveStream}) {
            for (Action action :
                 {Action::Destroy, Action::Disconnect, Action::Sequence, Action::Stop})
                cases.push_back({point, action, yield});
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Every, CallbackEndsThings, ::testing::ValuesIn(Cases()), CaseName);

class CaptureOver : public CaptureWindowTest {};

TEST_F(CaptureOver, OnceTheStatusSaysSoTheWindowTakesCommands) {
    TempFolder folder;
    setenv("GLIMRA_DRIVE_C", folder.Path().c_str(), 1);
    ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
    ASSERT_TRUE(Send(WM_CAP_FILE_SET_CAPTURE_FILE, 0, "C:\\Capture.avi"));
    CAPTUREPARMS p;
    ASSERT_TRUE(Send(WM_CAP_GET_SEQUENCE_SETUP, sizeof p, &p));
    // With yield the sequence message returns while the capture runs on its worker, which leaves
    // this thread free to poll the status.
    p.fYield = TRUE;
    p.fLimitEnabled = TRUE;
    p.wTimeLimit = 1;
    p.wPercentDropForError = 100;
    ASSERT_TRUE(Send(WM_CAP_SET_SEQUENCE_SETUP, sizeof p, &p));
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    // No events are taken meanwhile: no timer of the window's runs.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Status().fCapturingNow && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_FALSE(Status().fCapturingNow);
    // The frame count includes dropped ones: 15 frames with 2 dropped leave 13 pictures to be
    // decoded from the copy.
    const DWORD captured = Status().dwCurrentVideoFrame - Status().dwCurrentVideoFramesDropped;

    EXPECT_TRUE(Send(WM_CAP_FILE_SAVEAS, 0, "C:\\Copy.avi"));
    const auto copy = glimra::vfw::testing::ProbeAvi(folder.File("Copy.avi"), DecodeFrameNumber);
    ASSERT_TRUE(copy.opened) << copy.error;
    EXPECT_EQ(copy.video.framesDecoded, int(captured));
    EXPECT_TRUE(Send(WM_CAP_FILE_SET_CAPTURE_FILE, 0, "C:\\Second.avi"));
    EXPECT_TRUE(Send(WM_CAP_GRAB_FRAME_NOSTOP));
    EXPECT_TRUE(Send(WM_CAP_SEQUENCE));
    // The message after the check is evaluated only if it fails, so the first entry is not read
    // from an empty log.
    EXPECT_TRUE(ErrorLog::All().empty()) << ErrorLog::All()[0].text;
    PumpUntil([&] { return !Status().fCapturingNow; });
    unsetenv("GLIMRA_DRIVE_C");
}

// Keeps no count as Fire does, so it disconnects in both rounds of the test below.
LRESULT DisconnectAtStart(HWND hwnd, int id, const char*) {
    if (id == IDS_CAP_STAT_CAP_INIT) SendMessageA(hwnd, WM_CAP_DRIVER_DISCONNECT, 0, 0);
    return TRUE;
}

// Its driver gone as it starts, a capture of nothing fails with the driver's error, in its
// message or on the worker.
TEST_F(CaptureOver, ADisconnectAsItStartsFailsTheCaptureWithTheDriversError) {
    TempFolder folder;
    for (bool yield : {false, true}) {
        SCOPED_TRACE(yield ? "on the worker" : "in its message");
        // The round before ended with the driver disconnected, so each round connects anew.
        ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
        ASSERT_TRUE(Send(WM_CAP_FILE_SET_CAPTURE_FILE, 0, folder.File("gone.avi").c_str()));
        CAPTUREPARMS p;
        ASSERT_TRUE(Send(WM_CAP_GET_SEQUENCE_SETUP, sizeof p, &p));
        p.fYield = yield;
        p.fLimitEnabled = TRUE;
        p.wTimeLimit = 2;
        ASSERT_TRUE(Send(WM_CAP_SET_SEQUENCE_SETUP, sizeof p, &p));
        ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_STATUS, 0, LPARAM(&DisconnectAtStart)));
        ErrorLog::Clear();
        // Even on the worker the message itself answers FALSE, so the failure at the start is
        // known before it returns.
        EXPECT_FALSE(Send(WM_CAP_SEQUENCE));
        ASSERT_EQ(ErrorLog::All().size(), 1u);
        EXPECT_TRUE(ErrorLog::All()[0].id == IDS_CAP_DRIVER_ERROR ||
                    ErrorLog::All()[0].id == IDS_CAP_NO_FRAME_CAP_ERROR)
            << ErrorLog::All()[0].id << " " << ErrorLog::All()[0].text;
        // Takes the callback off, so that it plays no part when the next round connects and sets
        // up.
        ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_STATUS, 0, LPARAM(0)));
    }
}

} // namespace
