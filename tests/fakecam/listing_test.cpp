// What the file system shows of the cameras, and when a configuration is read.
#include "fakecam/fakecam.h"
#include "support/capture_client.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fakecam::testing {
namespace {

namespace fs = std::filesystem;

std::string Card(CaptureClient& client) {
    v4l2_capability cap{};
    EXPECT_EQ(client.Ioctl(VIDIOC_QUERYCAP, &cap), 0);
    return reinterpret_cast<const char*>(cap.card);
}

TEST(Listing, ConfiguredNodesAreCharacterDevicesInTheDevListing) {
    ScopedCamera first(0, "");
    // Names a node other than camera 1's default /dev/video1, which must then be missing from the
    // listing.
    ScopedCamera second(1, "node=/dev/video7,format=mjpeg");
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator("/dev"))
        names.insert(entry.path().filename().string());
    EXPECT_TRUE(names.count("video0"));
    EXPECT_TRUE(names.count("video7"));
    EXPECT_FALSE(names.count("video1"));
    EXPECT_TRUE(fs::is_character_file("/dev/video7"));
    EXPECT_EQ(fs::canonical("/dev/video7"), fs::path("/dev/video7"));
    struct stat st{};
    ASSERT_EQ(stat("/dev/video7", &st), 0);
    EXPECT_EQ(major(st.st_rdev), 81u);
    EXPECT_EQ(minor(st.st_rdev), 7u);
    // No such file has to exist on the machine: the text is made from the configuration of the
    // node with minor 7.
    std::ifstream uevent("/sys/dev/char/81:7/uevent");
    std::string text((std::istreambuf_iterator<char>(uevent)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("DEVNAME=video7\n"), std::string::npos) << text;
    CaptureClient client("/dev/video7");
    ASSERT_EQ(client.OpenError(), 0);
    EXPECT_EQ(client.Format().pixelformat, static_cast<std::uint32_t>(V4L2_PIX_FMT_MJPEG));
}

TEST(Listing, UnconfiguredNodesAreLeftToTheSystem) {
    ScopedCamera camera(0, "node=/dev/video3");
    // With camera 0 placed elsewhere its default node is not ours, so this open reaches the
    // system; it fails only on a machine without a usable /dev/video0 of its own.
    EXPECT_EQ(open("/dev/video0", O_RDWR), -1); // no longer configured
    EXPECT_NE(errno, 0);
    struct stat st{};
    EXPECT_EQ(stat("/dev/video3", &st), 0);
    // Compares stat with access instead of expecting the file, so the check holds whether or not
    // the machine has it.
    EXPECT_EQ(stat("/etc/hostname", &st) == 0, access("/etc/hostname", F_OK) == 0);
}

// Read at an open while no descriptor is open: a test can change it between opens.
TEST(Listing, TheConfigurationIsReadWhenTheFirstDescriptorOpens) {
    ScopedCamera camera(0, "card=Before");
    // Held by pointer so that it can be closed in the middle of the test, while `second` is still
    // open.
    auto first = std::make_unique<CaptureClient>();
    EXPECT_EQ(Card(*first), "Before");
    {
        ScopedCamera changed(0, "card=After");
        CaptureClient second;
        EXPECT_EQ(Card(second), "Before"); // the camera is open: it keeps its state
        // `second` now holds the last open descriptor. It goes at the end of the block, so the
        // camera is closed by then and the next open reads the configuration anew.
        first.reset();
    }
    ScopedCamera changed(0, "card=After");
    CaptureClient third;
    EXPECT_EQ(Card(third), "After");
}

TEST(Listing, DupSharesTheHandleAndCloseOfOneKeepsTheOther) {
    ScopedCamera camera(0, "");
    const int fd = open("/dev/video0", O_RDWR);
    ASSERT_GE(fd, 0);
    const int copy = dup(fd);
    ASSERT_GE(copy, 0);
    close(fd);
    v4l2_capability cap{};
    EXPECT_EQ(ioctl(copy, VIDIOC_QUERYCAP, &cap), 0);
    close(copy);
    // The last descriptor is gone, so the library has no handle for the number and the kernel
    // itself answers EBADF.
    EXPECT_EQ(ioctl(copy, VIDIOC_QUERYCAP, &cap), -1);
    EXPECT_EQ(errno, EBADF);
}

} // namespace
} // namespace fakecam::testing
