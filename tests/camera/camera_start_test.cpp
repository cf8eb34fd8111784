// Starting a capture on a running camera: at a whole fraction of the camera's rate the stream runs
// on and the capture takes every k-th frame of the camera's count from the first one after Start;
// at any other rate the camera is restarted at the nearest rate it offers and gets its own back
// after the capture. The fake camera's call log shows what was asked of the device.
#include "camera/support/camera_test_util.h"

#include "vfw/support/capture_avi_probe.h"

#include <gmock/gmock.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>

using namespace glimra::vfw;
using namespace glimra::vfw::camera_testing;
using glimra::vfw::window_testing::ErrorLog;
using glimra::vfw::window_testing::PumpFor;
using glimra::vfw::window_testing::PumpUntil;
using Clock = std::chrono::steady_clock;

namespace {

// The stream calls made of the fake camera (GLIMRA_FAKECAM_CALL_LOG), with the test's own marks
// among them.
class CallLog {
  public:
    explicit CallLog(std::string path) : path_(std::move(path)) {
        setenv("GLIMRA_FAKECAM_CALL_LOG", path_.c_str(), 1);
    }
    ~CallLog() { unsetenv("GLIMRA_FAKECAM_CALL_LOG"); }
    void Mark(const std::string& name) const { std::ofstream(path_, std::ios::app) << "-- " << name << "\n"; }
    // The calls after `mark` (and before `until`, where given), without their node.
    std::vector<std::string> After(const std::string& mark, const std::string& until = {}) const {
        std::vector<std::string> calls;
        std::ifstream in(path_);
        bool after = false;
        for (std::string line; std::getline(in, line);) {
            if (line == "-- " + until && after) break;
            if (line == "-- " + mark) {
                after = true;
            } else if (after && line.rfind("node=", 0) == 0) {
                calls.push_back(line.substr(line.find(' ') + 1));
            }
        }
        return calls;
    }
    // The sequence numbers of the frames dequeued after `mark`.
    std::vector<std::int64_t> Dequeued(const std::string& mark) const {
        std::vector<std::int64_t> sequences;
        for (const std::string& call : After(mark))
            if (call.rfind("VIDIOC_DQBUF sequence=", 0) == 0)
                sequences.push_back(std::stoll(call.substr(call.find('=') + 1)));
        return sequences;
    }

  private:
    std::string path_;
};

// The calls that stop, set up or start the stream (a restart), of `calls`.
std::vector<std::string> StreamChanges(const std::vector<std::string>& calls) {
    std::vector<std::string> changes;
    for (const std::string& call : calls)
        if (call.rfind("VIDIOC_DQBUF", 0) != 0) changes.push_back(call);
    return changes;
}

Clock::time_point& FirstCaptured() {
    static Clock::time_point first;
    return first;
}

LRESULT OnCaptured(HWND, VIDEOHDR*) {
    if (FirstCaptured() == Clock::time_point{}) FirstCaptured() = Clock::now();
    return TRUE;
}

// The camera's first frame after each STREAMON comes 1.5 s late, so a restart shows in the wait.
using CameraStart = CameraTest;

// A capture at 20 fps opens a 30 fps camera at the nearest it offers (15).
TEST_F(CameraStart, ACameraRestartedForACaptureGetsItsOwnRateBackAfterIt) {
    SetUpCamera("format=mjpeg,size=320x240,fps=30,fault=slowfirst:1500");
    ConnectAt(320, 240);
    RecordPreview();
    ASSERT_TRUE(Send(WM_CAP_SET_PREVIEWRATE, 10));
    ASSERT_TRUE(Send(WM_CAP_SET_PREVIEW, TRUE));
    ASSERT_TRUE(window_testing::PumpUntil([] { return Shown().size() >= 5; }));
    SetUpCapture(20, 2);
    CAPVIDEOCALLBACK onCaptured = OnCaptured;
    ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_VIDEOSTREAM, 0, reinterpret_cast<LPARAM>(onCaptured)));
    FirstCaptured() = {};
    const auto start = Clock::now();
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    ASSERT_NE(FirstCaptured(), Clock::time_point{});
    const auto toFirst =
        std::chrono::duration_cast<std::chrono::milliseconds>(FirstCaptured() - start);
    RecordProperty("msFromStartToFirstFrame", int(toFirst.count()));
    EXPECT_GE(toFirst, std::chrono::milliseconds(1400)) << "reopened at the capture's rate";
    // Afterwards the preview runs at the camera's own rate again (past its slow first frame).
    window_testing::PumpFor(2000);
    Shown().clear();
    window_testing::PumpFor(1000);
    EXPECT_NEAR(double(Shown().size()), 30, 9);
}

} // namespace

namespace {

// A capture set up for `seconds` at `periodUs` a frame, the frames it writes timed from Start.
class CameraRate : public CameraTest {
  protected:
    void SetUpCaptureAt(DWORD periodUs, int seconds) {
        SetUpCapture(15, seconds);
        CAPTUREPARMS p{};
        ASSERT_TRUE(Send(WM_CAP_GET_SEQUENCE_SETUP, sizeof p, &p));
        p.dwRequestMicroSecPerFrame = periodUs;
        ASSERT_TRUE(Send(WM_CAP_SET_SEQUENCE_SETUP, sizeof p, &p));
        CAPVIDEOCALLBACK onCaptured = OnCaptured;
        ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_VIDEOSTREAM, 0, reinterpret_cast<LPARAM>(onCaptured)));
    }
    // Starts the capture, noting in the log where it starts and ends; the time from Start to the
    // first frame written.
    std::chrono::milliseconds Capture(const CallLog& log) {
        FirstCaptured() = {};
        log.Mark("start");
        const auto start = Clock::now();
        EXPECT_TRUE(Send(WM_CAP_SEQUENCE));
        log.Mark("end");
        EXPECT_NE(FirstCaptured(), Clock::time_point{}) << "no frame was written";
        return std::chrono::duration_cast<std::chrono::milliseconds>(FirstCaptured() - start);
    }
};

struct FractionCase {
    const char* name;
    const char* format; // the camera's
    DWORD periodUs;
    std::int64_t k; // camera frames a slot
};

void PrintTo(const FractionCase& c, std::ostream* os) { *os << c.name; }

class CameraFraction : public CameraRate, public ::testing::WithParamInterface<FractionCase> {};

// Start comes while the camera pauses before its frame 75, so the first frame it delivers after
// Start is known: 75 (its strip reads 15; a restarted camera would begin again at 0). Of the
// frames the capture takes (75, 75 + k, ...) the third never comes: a dropped slot. One between
// the taken ones never comes either: no drop, and no slot moves for it.
TEST_P(CameraFraction, TakesEveryKthFrameFromTheFirstAfterStartWithoutTouchingTheStream) {
    const FractionCase& c = GetParam();
    constexpr std::int64_t kFirst = 75;
    const std::int64_t lostTaken = kFirst + 2 * c.k;
    const std::int64_t lostBetween = kFirst + 3 * c.k + 1;
    SetUpCamera(std::string("format=") + c.format + ",size=320x240,fps=30,fault=stall@" + std::to_string(kFirst) +
                ":600,fault=drop@" + std::to_string(lostTaken) + ",fault=drop@" +
                std::to_string(lostBetween));
    ConnectAt(320, 240);
    const CallLog log(folder_.File("calls.log"));
    SetUpCaptureAt(c.periodUs, 2);
    log.Mark("set up");
    ASSERT_TRUE(PumpUntil([&] {
        const auto seen = log.Dequeued("set up");
        return !seen.empty() && seen.back() == kFirst - 1;
    })) << "the camera never reached its pause";
    Capture(log);
    ASSERT_TRUE(ErrorLog::All().empty()) << ErrorLog::All().front().text;

    // The camera was left streaming, and its first frame after Start was the one it paused for.
    EXPECT_THAT(StreamChanges(log.After("start", "end")), ::testing::IsEmpty());
    const auto dequeued = log.Dequeued("start");
    ASSERT_FALSE(dequeued.empty());
    EXPECT_EQ(dequeued.front(), kFirst);
    EXPECT_THAT(dequeued, ::testing::Not(::testing::Contains(lostBetween)));

    // Slot j holds the camera's frame 75 + j k (strip modulo 30), slot 2 none.
    const VideoPackets file = ReadVideoPackets(CaptureFile());
    ASSERT_TRUE(file.opened);
    const std::int64_t slotCount = std::llround(2e6 / c.periodUs);
    EXPECT_EQ(file.length, slotCount);
    EXPECT_NEAR(file.fps, 1e6 / c.periodUs, 0.01);
    const auto info = glimra::vfw::testing::ProbeAvi(CaptureFile(), DecodeFrameNumber);
    ASSERT_TRUE(info.opened) << info.error;
    std::set<std::int64_t> filled;
    for (std::size_t i = 0; i < info.video.numbers.size(); ++i) {
        const std::int64_t slot = info.video.timeSlots[i];
        filled.insert(slot);
        EXPECT_EQ(info.video.numbers[i], (kFirst + slot * c.k) % 30) << "slot " << slot;
    }
    ASSERT_FALSE(filled.empty());
    EXPECT_EQ(*filled.begin(), 0) << "the first frame after Start opens the file";
    EXPECT_FALSE(filled.count(2)) << "the taken frame that never came";
    EXPECT_TRUE(filled.count(3) && filled.count(4)) << "the frame between them is no gap";
    // Dropped are the empty slots: the frames passed over on purpose are none of them.
    const CAPSTATUS s = Status();
    EXPECT_EQ(s.dwCurrentVideoFrame, DWORD(slotCount));
    EXPECT_EQ(s.dwCurrentVideoFramesDropped, DWORD(slotCount) - DWORD(filled.size()));
    EXPECT_GE(s.dwCurrentVideoFramesDropped, 1u);
    EXPECT_LE(s.dwCurrentVideoFramesDropped * 4, DWORD(slotCount));
}

const FractionCase kFractions[] = {
    {"15_of_30", "mjpeg", 66'667, 2},
    {"10_of_30", "mjpeg", 100'000, 3},
    {"7_5_of_30", "mjpeg", 133'333, 4},
    {"15_of_30_raw_frames", "yuyv", 66'666, 2}, // frames the camera's thread hands over

};
INSTANTIATE_TEST_SUITE_P(Rates, CameraFraction, ::testing::ValuesIn(kFractions),
                         [](const auto& info) { return std::string(info.param.name); });

struct StartCase {
    const char* name;
    int captureFps;
    // The camera's stops, frame intervals and starts from Start until the capture has ended.
    std::vector<std::string> calls;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class CameraRestart : public CameraRate, public ::testing::WithParamInterface<StartCase> {};

// The stream is touched only for a rate the camera's is no whole multiple of; restarted, the
// camera gets its own rate back after the capture. The time from Start to the first frame in
// the file is recorded (msFromStartToFirstFrame), not judged.
TEST_P(CameraRestart, StartTouchesTheStreamOnlyWhenNoWholeMultipleOfTheRateExists) {
    const StartCase& c = GetParam();
    SetUpCamera("format=mjpeg,size=320x240,fps=30");
    ConnectAt(320, 240);
    const CallLog log(folder_.File("calls.log"));
    SetUpCaptureAt(DWORD(1'000'000 / c.captureFps), 1);
    PumpFor(300);
    const auto toFirst = Capture(log);
    PumpFor(300);
    log.Mark("after");
    RecordProperty("msFromStartToFirstFrame", int(toFirst.count()));
    std::cout << "ms from Start to the first frame in the file: " << toFirst.count() << "\n";
    EXPECT_TRUE(ErrorLog::All().empty()) << ErrorLog::All().front().text;
    const auto changes = StreamChanges(log.After("start", "after"));
    std::vector<std::string> seen;
    for (const std::string& call : changes)
        if (call.rfind("VIDIOC_STREAM", 0) == 0 || call.rfind("VIDIOC_S_PARM", 0) == 0)
            seen.push_back(call);
    EXPECT_EQ(seen, c.calls);
    if (c.calls.empty()) {
        EXPECT_THAT(changes, ::testing::IsEmpty()) << "not a format or a buffer set up again";
    }
}

const StartCase kStarts[] = {
    {"at_15_of_30_runs_on", 15, {}},
    {"at_20_of_30_restarts", 20,
     {"VIDIOC_STREAMOFF", "VIDIOC_S_PARM 1/15", "VIDIOC_STREAMON", // the nearest it offers
      "VIDIOC_STREAMOFF", "VIDIOC_S_PARM 1/30", "VIDIOC_STREAMON"}}, // its own again
};
INSTANTIATE_TEST_SUITE_P(Rates, CameraRestart, ::testing::ValuesIn(kStarts),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
