// A camera unplugged and plugged in again: the window opens it again by itself, with the format
// and control values it had, and tells the host once that it is lost and once that it is back.
#include "camera/support/camera_test_util.h"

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
#include <thread>

using namespace glimra::vfw;
using namespace glimra::vfw::camera_testing;
using glimra::vfw::window_testing::ErrorLog;
using glimra::vfw::window_testing::PumpFor;
using glimra::vfw::window_testing::PumpUntil;
using glimra::vfw::window_testing::TempFolder;
using Clock = std::chrono::steady_clock;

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
    // Previews the camera at `node` (unplugged 1.5 s after it starts, back 1.5 s later) until it
    // is lost; returns when the preview shows its frames again, with the time from its return.
    void UnplugAndWaitForReturn(const std::string& node, bool nodeOnDisk) {
        SetUpCamera("node=" + node + ",format=mjpeg,size=320x240,fps=30,fault=unplug@45:1500",
                    "v4l2:" + node);
        if (nodeOnDisk) {
            MakeFile(node);
            ASSERT_TRUE(OnDisk(node));
        }
        ASSERT_TRUE(SetBrightness(node, 40));
        Statuses().clear();
        RecordPreview();
        ConnectAt(320, 240);
        ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_STATUS, 0, reinterpret_cast<LPARAM>(&OnStatus)));
        ASSERT_TRUE(Send(WM_CAP_SET_PREVIEWRATE, 20));
        ASSERT_TRUE(Send(WM_CAP_SET_PREVIEW, TRUE));
        ASSERT_TRUE(PumpUntil([] { return !ErrorLog::All().empty(); }));
        if (nodeOnDisk) {
            ASSERT_TRUE(PumpUntil([&] { return !OnDisk(node); }, std::chrono::seconds(1)))
                << "the fake camera takes its node away";
            ASSERT_TRUE(PumpUntil([&] { return OnDisk(node); }, std::chrono::seconds(5)));
        } else {
            struct stat st {};
            ASSERT_TRUE(PumpUntil([&] { return ::stat(node.c_str(), &st) == 0; },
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
    Clock::duration sinceReturn_{};
};

TEST_F(CameraHotplug, ACameraBackAtItsNodeIsReopenedByItselfWithItsControls) {
    // The node in a folder of the test's own, made and removed for real: the folder's watch
    // sees it come back.
    TempFolder dev;
    const std::string node = dev.File("video0");
    UnplugAndWaitForReturn(node, true);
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
}

TEST_F(CameraHotplug, ANodeThatOnlyAnswersStatIsFoundByLookingAtIt) {
    UnplugAndWaitForReturn("/dev/video0", false);
    EXPECT_LT(sinceReturn_, std::chrono::milliseconds(1000));
    EXPECT_EQ(ErrorLog::All().size(), 1u);
    EXPECT_EQ(Count(Statuses(), IDS_CAP_GLIMRA_SOURCE_RETURNED), 1);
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
