// A capture that asks for the camera's packets takes them from the device on its own thread: the
// camera's own thread stands aside while it asks, so that a frame passed through wakes one
// thread rather than two, and takes the frames again once the capture stops asking. The frames
// come in order, none lost, and a look from the preview meanwhile sees each new one.
#include "camera/support/camera_test_util.h"

#include "vfw/drivers/video_feed.h"

#include <dirent.h>

#include <fstream>
#include <thread>
#include <vector>

using namespace glimra::vfw;
using namespace glimra::vfw::camera_testing;

namespace {

using CameraTaking = CameraTest;

// How often the threads of this process `counted` by name have gone to sleep so far.
template <class Counted> long Sleeps(Counted counted) {
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return -1;
    long sleeps = 0;
    while (dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.') continue;
        const std::string dir = std::string("/proc/self/task/") + task->d_name;
        std::string name;
        std::getline(std::ifstream(dir + "/comm"), name);
        if (!counted(name)) continue;
        std::ifstream status(dir + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                sleeps += std::stol(line.substr(line.find(':') + 1));
    }
    closedir(tasks);
    return sleeps;
}

// The camera's thread ("glimra-camera"); -1 without it.
long CameraThreadSleeps() {
    bool found = false;
    const long sleeps =
        Sleeps([&](const std::string& name) { return name == "glimra-camera" && (found = true); });
    return found ? sleeps : -1;
}

TEST_F(CameraTaking, ACaptureTakesThePacketsItselfWhileTheCameraThreadStandsAside) {
    SetUpCamera("format=mjpeg,size=320x240,fps=30");
    auto feed = OpenJpegFeed({30, 1});
    ASSERT_TRUE(feed);
    auto first = feed->WaitNewer(-1, std::chrono::seconds(5));
    ASSERT_TRUE(first);

    // Nobody asking: the camera's thread takes every frame, waking for each.
    const long idleFrom = CameraThreadSleeps();
    ASSERT_GE(idleFrom, 0) << "no camera thread";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long idleSleeps = CameraThreadSleeps() - idleFrom;
    EXPECT_GE(idleSleeps, 15) << "the camera's thread took fewer than half a second's frames";

    // A capture asking as the engine does (a wait of 50 ms at a time): 60 frames in order, none
    // skipped by the camera's count, and a look between them sees the newest.
    std::int64_t last = -1;
    std::int64_t sequence = -1;
    int frames = 0, gaps = 0;
    const long pullFrom = CameraThreadSleeps();
    while (frames < 60) {
        auto frame = feed->WaitNewerPacket(last, std::chrono::milliseconds(50));
        if (!frame) {
            ASSERT_TRUE(feed->Failure().empty()) << feed->Failure();
            continue;
        }
        ASSERT_TRUE(frame->packet);
        ASSERT_GT(frame->number, last);
        if (sequence >= 0 && frame->sequence != sequence + 1) ++gaps;
        sequence = frame->sequence;
        last = frame->number;
        ++frames;
        if (frames % 10 == 0) {
            auto look = feed->Latest();
            ASSERT_TRUE(look);
            EXPECT_GE(look->number, last);
        }
    }
    const long pullSleeps = CameraThreadSleeps() - pullFrom;
    EXPECT_EQ(gaps, 0);
    EXPECT_LT(pullSleeps * 2, frames) << "the camera's thread woke " << pullSleeps << " times for "
                                      << frames << " frames the capture took";

    // The capture stops asking: the camera's thread takes the frames again.
    const std::int64_t lastPulled = last;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    auto later = feed->Latest();
    ASSERT_TRUE(later);
    EXPECT_GE(later->number, lastPulled + 10) << "no frames taken once the capture stopped";
}

// A capture held up for a moment (a slow write, a slow callback) while the camera's buffers still
// last finds every frame queued when it comes back: the camera's thread stays aside as long as
// the queued buffers last (12 buffers at 30 fps), rather than taking the frames meanwhile and
// leaving the capture only the newest.
TEST_F(CameraTaking, ACaptureHeldUpWhileTheBuffersLastLosesNoFrame) {
    SetUpCamera("format=mjpeg,size=320x240,fps=30");
    auto feed = OpenJpegFeed({30, 1});
    ASSERT_TRUE(feed);
    ASSERT_TRUE(feed->WaitNewer(-1, std::chrono::seconds(5)));
    std::int64_t last = -1, sequence = -1;
    int frames = 0;
    std::vector<std::int64_t> gaps;
    while (frames < 40) {
        auto frame = feed->WaitNewerPacket(last, std::chrono::milliseconds(50));
        if (!frame) {
            ASSERT_TRUE(feed->Failure().empty()) << feed->Failure();
            continue;
        }
        if (sequence >= 0 && frame->sequence != sequence + 1) gaps.push_back(frame->sequence - sequence - 1);
        sequence = frame->sequence;
        last = frame->number;
        if (++frames == 20) std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    EXPECT_TRUE(gaps.empty()) << gaps.size() << " gaps, the first of " << gaps[0] << " frames";
}

struct WakeCase {
    const char* name;
    const char* camera;
};

void PrintTo(const WakeCase& c, std::ostream* os) {
    *os << c.name;
}

// A device keeps the format it was last set to: one case per process.
class CaptureWakes : public CameraTest, public ::testing::WithParamInterface<WakeCase> {
  protected:
    // A capture inside its message of `seconds`: the sleeps of this process's threads (but the
    // fake camera's own, which wakes for each frame it makes) and the frames captured.
    std::pair<long, long> Capture(int seconds) {
        const auto ours = [](const std::string& name) { return name != "fakecam-produce"; };
        SetUpCapture(30, seconds);
        const long before = Sleeps(ours);
        EXPECT_TRUE(Send(WM_CAP_SEQUENCE));
        const long sleeps = Sleeps(ours) - before;
        const CAPSTATUS s = Status();
        return {sleeps, long(s.dwCurrentVideoFrame) - long(s.dwCurrentVideoFramesDropped)};
    }
};

// A capture inside its message, of a camera's uncompressed frames or of its Motion JPEG passed
// through: the capture's thread takes each frame from the device itself, so that about one thread
// wakes a frame. Handed over by the camera's thread, each frame woke two. A short capture's sleeps
// are taken off a longer one's: starting and finishing the file (its syncs) are not per frame.
TEST_P(CaptureWakes, AboutOneThreadWakesForEachFrame) {
    SetUpCamera(GetParam().camera);
    ConnectAt(640, 480);
    const auto [shortSleeps, shortFrames] = Capture(1);
    const auto [longSleeps, longFrames] = Capture(4);
    const long frames = longFrames - shortFrames;
    const long wakes = longSleeps - shortSleeps;
    ASSERT_GE(frames, 60);
    EXPECT_LE(wakes * 2, frames * 3) << wakes << " sleeps for " << frames << " frames";
}

INSTANTIATE_TEST_SUITE_P(
    Captures, CaptureWakes,
    ::testing::Values(WakeCase{"Uncompressed", "format=yuyv,size=640x480,fps=30"},
                      WakeCase{"MotionJpegPassedThrough", "format=mjpeg,size=640x480,fps=30"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
