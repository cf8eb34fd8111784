// A camera unplugged and plugged in again: the window opens it again by itself, with the format
// and control values it had, at its node or at another one, and tells the host once that it is
// lost and once that it is back; a capture goes on through a short absence into the same file.
// No call reaches a descriptor once it answered ENODEV.
#include "camera/support/camera_test_util.h"
#include "vfw/support/capture_avi_probe.h"

#include "vfw/capture_ext.h"
#include "vfw/drivers/bridge_driver.h"
#include "vfw/drivers/node_watcher.h"

#include <gmock/gmock.h>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace glimra::vfw;
using namespace glimra::vfw::camera_testing;
using glimra::vfw::window_testing::ErrorLog;
using glimra::vfw::window_testing::PumpFor;
using glimra::vfw::window_testing::PumpUntil;
using glimra::vfw::window_testing::TempFolder;
using Clock = std::chrono::steady_clock;
using ::testing::IsEmpty;

namespace {

std::vector<int>& Statuses() {
    static std::vector<int> ids;
    return ids;
}

LRESULT OnStatus(HWND, int id, const char*) {
    Statuses().push_back(id);
    return 0;
}

int Count(const std::vector<int>& ids, int id) {
    return static_cast<int>(std::count(ids.begin(), ids.end(), id));
}

// Whether a file is on disk, past the fake camera's own answers for its nodes.
bool OnDisk(const std::string& path) {
    struct stat st {};
    return syscall(SYS_newfstatat, AT_FDCWD, path.c_str(), &st, 0) == 0;
}

// The stand-in for the node udev makes (open itself would open the fake camera).
void MakeFile(const std::string& path) {
    const long fd = syscall(SYS_openat, AT_FDCWD, path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    syscall(SYS_close, fd);
}

bool SetBrightness(const std::string& node, int value) {
    const int fd = ::open(node.c_str(), O_RDWR);
    if (fd < 0) return false;
    v4l2_control c{V4L2_CID_BRIGHTNESS, value};
    const bool set = ::ioctl(fd, VIDIOC_S_CTRL, &c) == 0;
    ::close(fd);
    return set;
}

int Brightness(const std::string& node) {
    const int fd = ::open(node.c_str(), O_RDWR);
    if (fd < 0) return -1;
    v4l2_control c{V4L2_CID_BRIGHTNESS, 0};
    const int value = ::ioctl(fd, VIDIOC_G_CTRL, &c) == 0 ? c.value : -1;
    ::close(fd);
    return value;
}

class CameraHotplug : public CameraTest {
  protected:
    void SetUp() override {
        CameraTest::SetUp();
        setenv("GLIMRA_FAKECAM_DEAD_CALLS", deadCalls_.c_str(), 1);
    }
    void TearDown() override {
        CameraTest::TearDown();
        unsetenv("GLIMRA_FAKECAM_DEAD_CALLS");
    }
    // The calls the fake camera saw on descriptors after they had answered ENODEV, once the
    // window let go of its camera.
    std::vector<std::string> DeadCalls() {
        Send(WM_CAP_DRIVER_DISCONNECT);
        std::vector<std::string> calls;
        std::ifstream in(deadCalls_);
        for (std::string line; std::getline(in, line);)
            calls.push_back(line);
        return calls;
    }
    // Previews the connected camera at 320 x 240, its status heard, until its loss is told.
    void PreviewUntilLost() {
        Statuses().clear();
        RecordPreview();
        ConnectAt(320, 240);
        ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_STATUS, 0, reinterpret_cast<LPARAM>(&OnStatus)));
        ASSERT_TRUE(Send(WM_CAP_SET_PREVIEWRATE, 20));
        ASSERT_TRUE(Send(WM_CAP_SET_PREVIEW, TRUE));
        ASSERT_TRUE(PumpUntil([] { return !ErrorLog::All().empty(); }));
    }
    // Previews the camera at `node` (unplugged 1.5 s after it starts, back 1.5 s later at
    // `backAt`, its own node when empty) until it is lost; returns when the preview shows its
    // frames again, with the time from its return.
    void UnplugAndWaitForReturn(const std::string& node, bool nodeOnDisk,
                                std::string backAt = std::string()) {
        const std::string elsewhere = backAt.empty() ? "" : ",returnnode=" + backAt;
        if (backAt.empty()) backAt = node;
        SetUpCamera("node=" + node + elsewhere +
                        ",format=mjpeg,size=320x240,fps=30,fault=unplug@45:1500",
                    "v4l2:" + node);
        if (nodeOnDisk) {
            MakeFile(node);
            ASSERT_TRUE(OnDisk(node));
        }
        ASSERT_TRUE(SetBrightness(node, 40));
        ASSERT_NO_FATAL_FAILURE(PreviewUntilLost());
        if (nodeOnDisk) {
            ASSERT_TRUE(PumpUntil([&] { return !OnDisk(node); }, std::chrono::seconds(1)))
                << "the fake camera takes its node away";
            ASSERT_TRUE(PumpUntil([&] { return OnDisk(backAt); }, std::chrono::seconds(5)));
        } else {
            struct stat st {};
            ASSERT_TRUE(PumpUntil([&] { return ::stat(backAt.c_str(), &st) == 0; },
                                  std::chrono::seconds(5)));
        }
        const auto back = Clock::now();
        const std::size_t before = Shown().size();
        ASSERT_TRUE(PumpUntil([&] { return Shown().size() >= before + 3; }, std::chrono::seconds(5)))
            << "the preview resumes by itself";
        sinceReturn_ = Clock::now() - back;
        RecordProperty("msFromReturnToPreview",
                       int(std::chrono::duration_cast<std::chrono::milliseconds>(sinceReturn_)
                               .count()));
        PumpFor(300); // time for a second report, were there one
    }
    std::string SourceNow() {
        char id[256] = {};
        EXPECT_TRUE(Send(WM_CAP_GLIMRA_GET_SOURCE, sizeof id, id));
        return id;
    }
    Clock::duration sinceReturn_{};
    TempFolder reports_;
    const std::string deadCalls_ = reports_.File("dead_calls.txt");
};

TEST_F(CameraHotplug, ACameraBackAtItsNodeIsReopenedByItselfWithItsControls) {
    // The node in a folder of the test's own, made and removed for real: the folder's watch
    // sees it come back.
    TempFolder dev;
    const std::string node = dev.File("video0");
    UnplugAndWaitForReturn(node, true);
    EXPECT_EQ(SourceNow(), "v4l2:" + node);
    EXPECT_LT(sinceReturn_, std::chrono::milliseconds(1000));
    ASSERT_EQ(ErrorLog::All().size(), 1u);
    EXPECT_EQ(ErrorLog::All().front().id, IDS_CAP_DRIVER_ERROR);
    EXPECT_THAT(ErrorLog::All().front().text, ::testing::HasSubstr("No such device"));
    EXPECT_EQ(Count(Statuses(), IDS_CAP_GLIMRA_SOURCE_RETURNED), 1);
    EXPECT_EQ(Brightness(node), 40) << "the control value it had is set again";
    BITMAPINFOHEADER h{};
    ASSERT_EQ(Send(WM_CAP_GET_VIDEOFORMAT, sizeof h, &h), LRESULT(sizeof h));
    EXPECT_EQ(h.biWidth, 320);
    EXPECT_EQ(h.biHeight, 240);
    EXPECT_TRUE(Send(WM_CAP_GRAB_FRAME_NOSTOP));
    EXPECT_THAT(DeadCalls(), IsEmpty());
}

TEST_F(CameraHotplug, ANodeThatOnlyAnswersStatIsFoundByLookingAtIt) {
    UnplugAndWaitForReturn("/dev/video0", false);
    EXPECT_LT(sinceReturn_, std::chrono::milliseconds(1000));
    EXPECT_EQ(ErrorLog::All().size(), 1u);
    EXPECT_EQ(Count(Statuses(), IDS_CAP_GLIMRA_SOURCE_RETURNED), 1);
    EXPECT_THAT(DeadCalls(), IsEmpty());
}

// The same camera (its card and bus) back at the next free number of its folder: found there,
// reopened with its controls, and named by the node it is at now.
class CameraBackElsewhere : public CameraHotplug, public ::testing::WithParamInterface<bool> {};

TEST_P(CameraBackElsewhere, IsFoundAtItsNewNodeAndReopenedWithItsControls) {
    const bool onDisk = GetParam();
    TempFolder dev;
    const std::string node = onDisk ? dev.File("video0") : "/dev/video0";
    const std::string back = onDisk ? dev.File("video1") : "/dev/video5";
    UnplugAndWaitForReturn(node, onDisk, back);
    EXPECT_LT(sinceReturn_, std::chrono::milliseconds(1000));
    ASSERT_EQ(ErrorLog::All().size(), 1u);
    EXPECT_EQ(ErrorLog::All().front().id, IDS_CAP_DRIVER_ERROR);
    EXPECT_EQ(Count(Statuses(), IDS_CAP_GLIMRA_SOURCE_RETURNED), 1);
    EXPECT_EQ(SourceNow(), "v4l2:" + back);
    EXPECT_EQ(Brightness(back), 40) << "the control value it had is set again";
    EXPECT_EQ(Header().biWidth, 320);
    EXPECT_TRUE(Send(WM_CAP_GRAB_FRAME_NOSTOP));
    EXPECT_THAT(DeadCalls(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(OnDiskOrAnsweringStat, CameraBackElsewhere, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "OnDisk" : "StatOnly"; });

// A camera that never comes back: what was streaming from it is only closed, during the preview
// and when the window lets go of it.
TEST_F(CameraHotplug, ACameraGoneForGoodGetsNoCallButItsClose) {
    SetUpCamera("format=yuyv,size=320x240,fps=30,fault=unplug@15");
    ConnectAt(320, 240);
    ASSERT_TRUE(Send(WM_CAP_SET_PREVIEWRATE, 20));
    ASSERT_TRUE(Send(WM_CAP_SET_PREVIEW, TRUE));
    ASSERT_TRUE(PumpUntil([] { return !ErrorLog::All().empty(); }));
    PumpFor(1000); // the feed looks for it meanwhile
    EXPECT_EQ(ErrorLog::All().size(), 1u);
    EXPECT_THAT(DeadCalls(), IsEmpty());
}

// The watcher alone, on a real folder: the folder's event wakes it at once, long before its
// look at the node would.
TEST(NodeWatcher, AFileMadeInTheFolderWakesItAtOnce) {
    TempFolder dev;
    const std::string node = dev.File("video7");
    NodeWatcher watcher(node, std::chrono::seconds(30));
    ASSERT_TRUE(watcher.Watching());
    EXPECT_FALSE(watcher.WaitForNode(std::chrono::milliseconds(50)));
    std::thread maker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        MakeFile(node);
    });
    const auto start = Clock::now();
    EXPECT_TRUE(watcher.WaitForNode(std::chrono::seconds(10)));
    maker.join();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

// The nodes worth trying once a camera is lost: its own once it is back, and video nodes that
// appear in its folder after the loss; not those there before, nor one that answered as another
// camera, until it has gone away and come again.
TEST(NodeWatcher, NamesItsNodeAndTheVideoNodesThatAppearAfterTheLoss) {
    TempFolder dev;
    const std::string own = dev.File("video0");
    MakeFile(dev.File("video3"));  // another camera, there all along
    MakeFile(dev.File("notes.txt")); // no video node
    NodeWatcher watcher(own, std::chrono::seconds(30));
    ASSERT_TRUE(watcher.Watching());
    EXPECT_THAT(watcher.WaitForCandidates(std::chrono::milliseconds(50)), IsEmpty());
    MakeFile(dev.File("video4"));
    MakeFile(dev.File("video12"));
    EXPECT_THAT(watcher.WaitForCandidates(std::chrono::seconds(5)),
                ::testing::UnorderedElementsAre(dev.File("video4"), dev.File("video12")));
    watcher.SetAside(dev.File("video12"));
    MakeFile(own);
    EXPECT_THAT(watcher.WaitForCandidates(std::chrono::seconds(5)),
                ::testing::ElementsAre(own, dev.File("video4"))) << "its own node first";
    syscall(SYS_unlinkat, AT_FDCWD, dev.File("video12").c_str(), 0);
    syscall(SYS_unlinkat, AT_FDCWD, own.c_str(), 0);
    EXPECT_THAT(watcher.WaitForCandidates(std::chrono::seconds(5)),
                ::testing::ElementsAre(dev.File("video4")));
    MakeFile(dev.File("video12")); // gone and come again: worth a try once more
    EXPECT_THAT(watcher.WaitForCandidates(std::chrono::seconds(5)),
                ::testing::ElementsAre(dev.File("video12"), dev.File("video4")));
}

// Another camera that appears in the folder while the lost one is away is asked who it is and
// left alone; the lost one is found where it comes back.
TEST_F(CameraHotplug, AnotherCameraAppearingMeanwhileIsLeftAlone) {
    TempFolder dev, elsewhere;
    const std::string node = dev.File("video0");
    const std::string back = dev.File("video1");
    // Camera 1 is set up away from the folder first: it is moved there once camera 0 is lost.
    fakecam::ScopedCamera other(1, "node=" + elsewhere.File("video9") + ",card=Another Camera");
    SetUpCamera("node=" + node + ",returnnode=" + back +
                    ",format=mjpeg,size=320x240,fps=30,fault=unplug@45:1500",
                "v4l2:" + node);
    MakeFile(node);
    ASSERT_NO_FATAL_FAILURE(PreviewUntilLost());
    setenv("GLIMRA_FAKECAM_CAMERA1", ("node=" + dev.File("video2") + ",card=Another Camera").c_str(), 1);
    ASSERT_TRUE(PumpUntil([&] { return Count(Statuses(), IDS_CAP_GLIMRA_SOURCE_RETURNED) > 0; },
                          std::chrono::seconds(5)));
    EXPECT_EQ(SourceNow(), "v4l2:" + back);
    const std::size_t before = Shown().size();
    EXPECT_TRUE(PumpUntil([&] { return Shown().size() >= before + 3; }, std::chrono::seconds(3)));
    EXPECT_EQ(ErrorLog::All().size(), 1u);
    EXPECT_THAT(DeadCalls(), IsEmpty());
}

} // namespace

namespace {

// Source -> OK with the camera that failed still chosen opens it again, once it is there.
TEST_F(CameraHotplug, ChoosingTheFailedCameraAgainOpensItOnceItIsBack) {
    SetUpCamera("format=mjpeg,size=320x240,fps=30,fault=unplug@10:1500");
    DriverRequest request;
    request.sourceId = "v4l2:/dev/video0";
    CaptureError error{};
    auto driver = BridgeDriver::Open(request, error);
    ASSERT_TRUE(driver) << error.text;
    ASSERT_TRUE(PumpUntil([&] { return !driver->Feed()->Failure().empty(); }));
    const SourceChoice same{"v4l2:/dev/video0", {}};
    std::optional<std::string> changedTo;
    EXPECT_FALSE(driver->ApplySourceChoice(same, {15, 1}, changedTo, error))
        << "the camera is still away";
    EXPECT_EQ(error.id, IDS_CAP_VIDEO_OPEN_ERROR);
    EXPECT_EQ(driver->Feed(), nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(1700));
    ASSERT_TRUE(driver->ApplySourceChoice(same, {15, 1}, changedTo, error)) << error.text;
    ASSERT_NE(driver->Feed(), nullptr);
    EXPECT_TRUE(driver->Feed()->WaitNewer(-1, std::chrono::seconds(3)));
}

} // namespace

namespace {

// A capture through a short absence of its camera: one file that keeps real time, the time away
// in it as empty slots counted as dropped; told as it happens through the status callback, and
// once afterwards as a warning.
struct AwayCase {
    const char* name;
    bool elsewhere; // back at another node of its folder
    bool audio;     // with the test tone
};

class CameraAwayDuringCapture : public CameraHotplug,
                                public ::testing::WithParamInterface<AwayCase> {};

TEST_P(CameraAwayDuringCapture, ResumesIntoTheSameFileKeepingRealTime) {
    const AwayCase& c = GetParam();
    TempFolder dev;
    const std::string node = dev.File("video0");
    const std::string back = c.elsewhere ? dev.File("video1") : node;
    // Unplugged 1.5 s after it starts streaming, about 1.4 s into the capture; back 1 s later.
    SetUpCamera("node=" + node + (c.elsewhere ? ",returnnode=" + back : std::string()) +
                    ",format=mjpeg,size=320x240,fps=30,fault=unplug@45:1000",
                "v4l2:" + node);
    MakeFile(node);
    Statuses().clear();
    ConnectAt(320, 240);
    ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_STATUS, 0, reinterpret_cast<LPARAM>(&OnStatus)));
    SetUpCapture(30, 5);
    if (c.audio) {
        ASSERT_TRUE(Send(WM_CAP_GLIMRA_SET_AUDIO_SOURCE, 0, "tone"));
        CAPTUREPARMS p{};
        ASSERT_TRUE(Send(WM_CAP_GET_SEQUENCE_SETUP, sizeof p, &p));
        p.fCaptureAudio = TRUE;
        ASSERT_TRUE(Send(WM_CAP_SET_SEQUENCE_SETUP, sizeof p, &p));
    }
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    const CAPSTATUS s = Status();

    const VideoPackets file = ReadVideoPackets(CaptureFile());
    ASSERT_TRUE(file.opened);
    EXPECT_EQ(file.length, 150) << "5 s at 30 a second";
    EXPECT_NEAR(file.seconds, 5.0, 0.01);
    EXPECT_NEAR(file.seconds, s.dwCurrentTimeElapsedMS / 1000.0, 0.25)
        << "the file lasts as long as the capture did";
    std::int64_t frames = 0, gap = 0, previous = -1;
    for (const VideoPacket& p : file.packets) {
        if (p.bytes.empty()) continue;
        ++frames;
        if (previous >= 0) gap = std::max(gap, p.slot - previous - 1);
        previous = p.slot;
    }
    RecordProperty("emptySlotsWhileAway", int(gap));
    RecordProperty("fileSecondsTimes1000", int(file.seconds * 1000));
    RecordProperty("captureMs", int(s.dwCurrentTimeElapsedMS));
    // Away 1 s, found again within a quarter second of its return, streaming 1/30 s later.
    EXPECT_GE(gap, 28);
    EXPECT_LE(gap, 45);
    EXPECT_GE(previous, 140) << "frames after the return reach the end";
    EXPECT_EQ(s.dwCurrentVideoFrame, 150u);
    EXPECT_EQ(DWORD(frames), s.dwCurrentVideoFrame - s.dwCurrentVideoFramesDropped);
    EXPECT_GE(s.dwCurrentVideoFramesDropped, DWORD(gap));

    EXPECT_EQ(ErrorsWithId(IDS_CAP_DRIVER_ERROR), 0);
    ASSERT_EQ(ErrorLog::All().size(), 1u);
    EXPECT_EQ(ErrorLog::All().front().id, IDS_CAP_GLIMRA_SOURCE_GAP);
    EXPECT_THAT(ErrorLog::All().front().text, ::testing::HasSubstr("was away for 1."));
    EXPECT_EQ(Count(Statuses(), IDS_CAP_GLIMRA_SOURCE_AWAY), 1);
    EXPECT_EQ(Count(Statuses(), IDS_CAP_GLIMRA_SOURCE_RETURNED), 1);
    const auto away = std::find(Statuses().begin(), Statuses().end(), IDS_CAP_GLIMRA_SOURCE_AWAY);
    const auto end = std::find(Statuses().begin(), Statuses().end(), IDS_CAP_END);
    EXPECT_LT(away, end) << "told during the capture";
    EXPECT_EQ(SourceNow(), "v4l2:" + back);

    if (c.audio) {
        const auto avi = glimra::vfw::testing::ProbeAvi(
            CaptureFile(), [](const std::uint8_t*, int, int, int) { return std::int64_t(-1); });
        ASSERT_TRUE(avi.audio.present);
        EXPECT_NEAR(double(avi.audio.samples), 5.0 * avi.audio.rate, avi.audio.rate * 0.02)
            << "the sound goes on while the camera is away";
    }
    EXPECT_THAT(DeadCalls(), IsEmpty());
}

// Stopped while its camera is away: the file lasts until the stop all the same. The camera is
// still away afterwards, which the window then tells as it tells any camera lost.
TEST_F(CameraHotplug, ACaptureStoppedWhileItsCameraIsAwayLastsUntilTheStop) {
    SetUpCamera("format=mjpeg,size=320x240,fps=30,fault=unplug@45:6000");
    Statuses().clear();
    ConnectAt(320, 240);
    ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_STATUS, 0, reinterpret_cast<LPARAM>(&OnStatus)));
    SetUpCapture(30, 0, true);
    ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
    ASSERT_TRUE(PumpUntil([] { return Count(Statuses(), IDS_CAP_GLIMRA_SOURCE_AWAY) > 0; },
                          std::chrono::seconds(5)));
    PumpFor(1500);
    ASSERT_TRUE(Send(WM_CAP_STOP));
    ASSERT_TRUE(PumpUntil([&] { return !Status().fCapturingNow; }));
    PumpFor(300);
    const CAPSTATUS s = Status();
    const VideoPackets file = ReadVideoPackets(CaptureFile());
    ASSERT_TRUE(file.opened);
    RecordProperty("captureMs", int(s.dwCurrentTimeElapsedMS));
    RecordProperty("fileMs", int(file.seconds * 1000));
    EXPECT_NEAR(file.seconds, s.dwCurrentTimeElapsedMS / 1000.0, 0.25);
    EXPECT_GT(file.seconds, 2.5) << "1.5 s of frames, then 1.5 s away";
    EXPECT_EQ(file.length, std::int64_t(s.dwCurrentVideoFrame));
    ASSERT_FALSE(file.packets.empty());
    EXPECT_LT(file.packets.back().slot, 50) << "no frame after the loss";
    EXPECT_EQ(ErrorsWithId(IDS_CAP_GLIMRA_SOURCE_GAP), 1);
    EXPECT_EQ(ErrorsWithId(IDS_CAP_DRIVER_ERROR), 1);
    EXPECT_EQ(ErrorLog::All().size(), 2u);
    EXPECT_THAT(DeadCalls(), IsEmpty());
}

const AwayCase kAwayCases[] = {
    {"BackAtItsNode", false, false},
    {"BackAtAnotherNodeWithItsSound", true, true},
};

INSTANTIATE_TEST_SUITE_P(Away, CameraAwayDuringCapture, ::testing::ValuesIn(kAwayCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
