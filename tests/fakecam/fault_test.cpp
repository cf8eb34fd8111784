// The fault schedule as a capture program meets it through the uAPI.
#include "fakecam/fakecam.h"
#include "support/capture_client.h"
#include "support/frame_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <dirent.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

namespace fakecam::testing {
namespace {

double Seconds(const timeval& t) {
    return t.tv_sec + t.tv_usec / 1e6;
}

// Uses the monotonic clock, since the results are subtracted from and compared with frame
// timestamps.
double Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Frames until one with at least `last` as sequence, or until an error.
std::vector<Frame> Collect(CaptureClient& client, std::uint32_t last, int* error) {
    std::vector<Frame> frames;
    *error = 0;
    // Compares with "less than" rather than for equality because a dropped frame may be the very
    // one asked for. Frames received before an error are still returned.
    while (frames.empty() || frames.back().buffer.sequence < last) {
        Frame f;
        if ((*error = client.Next(&f)) != 0) break;
        frames.push_back(f);
    }
    return frames;
}

// The names in `folder`, as a program listing it sees them.
std::set<std::string> Listed(const char* folder) {
    std::set<std::string> names;
    // A folder that cannot be opened gives an empty set.
    if (DIR* dir = opendir(folder)) {
        while (const dirent* e = readdir(dir))
            names.insert(e->d_name);
        closedir(dir);
    }
    return names;
}

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    // A missing file reads as no lines.
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// One row of the table below: the camera's settings and what a streaming client must then observe.
// streamOn is the time just before streaming was requested.
struct FaultCase {
    const char* name;
    const char* settings;
    std::function<void(CaptureClient&, double streamOn)> check;
};

class FaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultTest, Behaves) {
    // The camera is declared before the client, so the client is destroyed first, while its camera
    // still exists.
    ScopedCamera camera(0, GetParam().settings);
    CaptureClient client;
    ASSERT_EQ(client.OpenError(), 0);
    // Taken before Start, so the time spent inside Start can only lengthen a measured delay and a
    // lower bound on it still holds.
    const double streamOn = Now();
    ASSERT_EQ(client.Start(16), 0);
    // An ASSERT that fails inside the check returns from that lambda only.
    GetParam().check(client, streamOn);
}

const FaultCase kFaults[] = {
    {"drop_leaves_a_gap_in_the_sequence", "size=160x120,fault=drop@5:3",
     [](CaptureClient& client, double) {
         int error;
         const auto frames = Collect(client, 12, &error);
         ASSERT_EQ(error, 0);
         std::set<std::uint32_t> seen;
         for (const auto& f : frames) {
             seen.insert(f.buffer.sequence);
             // The number drawn in the picture wraps at 30, so sequence 31 would show 1. Matching
             // it ties the pixels to the buffer's sequence.
             EXPECT_EQ(ReadFrame(V4L2_PIX_FMT_YUYV, 160, 120, f.data).number, f.buffer.sequence % 30);
         }
         // Sixteen buffers for a client that only copies: nothing but the fault drops.
         EXPECT_EQ(seen, (std::set<std::uint32_t>{0, 1, 2, 3, 4, 8, 9, 10, 11, 12}));
     }},
    {"stall_holds_back_one_frame", "size=160x120,fault=stall@4:600",
     [](CaptureClient& client, double) {
         int error;
         const auto frames = Collect(client, 5, &error);
         ASSERT_EQ(error, 0);
         // Sequences 0 to 5 make six frames, so from here on an index equals a sequence number.
         ASSERT_EQ(frames.size(), 6u);
         const double gap = Seconds(frames[4].buffer.timestamp) - Seconds(frames[3].buffer.timestamp);
         // At 30 frames a second the gap would otherwise be about 0.033 s.
         EXPECT_GE(gap, 0.6);
         EXPECT_LT(gap, 3.0);
         // The stalled frame keeps its number: a stall delays, it does not skip.
         EXPECT_EQ(frames[4].buffer.sequence, 4u);
     }},
    {"slowfirst_delays_the_first_frame", "size=160x120,fault=slowfirst:500",
     [](CaptureClient& client, double streamOn) {
         Frame f;
         ASSERT_EQ(client.Next(&f), 0);
         EXPECT_EQ(f.buffer.sequence, 0u);
         // The stamp itself is late, not just the delivery.
         EXPECT_GE(Seconds(f.buffer.timestamp) - streamOn, 0.5);
         ASSERT_EQ(client.Next(&f), 0);
         EXPECT_EQ(f.buffer.sequence, 1u);
     }},
    {"corrupt_damages_one_jpeg", "format=mjpeg,size=320x240,fault=corrupt@3",
     [](CaptureClient& client, double) {
         int error;
         const auto frames = Collect(client, 6, &error);
         ASSERT_EQ(error, 0);
         ASSERT_EQ(frames.size(), 7u);
         for (const auto& f : frames) {
             const Picture p = ReadFrame(V4L2_PIX_FMT_MJPEG, 320, 240, f.data);
             // Only frame 3 may fail to decode and lack the closing FF D9 bytes; its neighbours
             // must be whole, so the damage does not carry over.
             const bool damaged = f.buffer.sequence == 3;
             EXPECT_EQ(p.decoded, !damaged) << "frame " << f.buffer.sequence;
             const bool endsWithEoi = f.data.size() > 2 && f.data[f.data.size() - 2] == 0xFF && f.data.back() == 0xD9;
             EXPECT_EQ(endsWithEoi, !damaged) << "frame " << f.buffer.sequence;
             if (!damaged) {
                 // No wrap is needed here, as the run ends at sequence 6.
                 EXPECT_EQ(p.number, f.buffer.sequence);
             }
         }
     }},
    {"unplug_fails_every_call_and_comes_back", "size=160x120,fault=unplug@3:400",
     [](CaptureClient& client, double) {
         int error;
         // Sequence 100 is never reached: the unplug at 3 ends the loop after frames 0, 1 and 2.
         const auto frames = Collect(client, 100, &error);
         EXPECT_EQ(error, ENODEV);
         ASSERT_EQ(frames.size(), 3u);
         EXPECT_EQ(frames.back().buffer.sequence, 2u);
         pollfd p{client.fd(), POLLIN, 0};
         ASSERT_EQ(poll(&p, 1, 1000), 1);
         // poll reports POLLERR even though only POLLIN was asked for.
         EXPECT_TRUE(p.revents & POLLERR);
         v4l2_capability cap{};
         EXPECT_EQ(client.Ioctl(VIDIOC_QUERYCAP, &cap), ENODEV);
         struct stat st{};
         // These checks count on running within the 400 ms before the node returns.
         EXPECT_NE(stat("/dev/video0", &st), 0);
         EXPECT_EQ(open("/dev/video0", O_RDWR), -1);
         EXPECT_EQ(errno, ENOENT);
         // Back after 400 ms: a new open streams on, past the frame that unplugged it.
         CaptureClient* again = nullptr;
         // Up to 100 tries 50 ms apart, so about 5 s at the longest. A client that failed to open
         // is deleted before the next try.
         for (int i = 0; i < 100 && !again; ++i) {
             auto* c = new CaptureClient;
             if (c->OpenError() == 0) again = c;
             else delete c, std::this_thread::sleep_for(std::chrono::milliseconds(50));
         }
         ASSERT_NE(again, nullptr);
         // Takes ownership so that a failing ASSERT further down still deletes the client.
         std::unique_ptr<CaptureClient> owned(again);
         EXPECT_EQ(stat("/dev/video0", &st), 0);
         ASSERT_EQ(owned->Start(4), 0);
         // Runs past sequence 3 without an error, which shows that the unplug does not fire a
         // second time.
         const auto more = Collect(*owned, 5, &error);
         EXPECT_EQ(error, 0);
         ASSERT_FALSE(more.empty());
         // Sequence numbers start again from 0 with the new streaming run.
         EXPECT_EQ(more.front().buffer.sequence, 0u);
         EXPECT_EQ(client.Ioctl(VIDIOC_QUERYCAP, &cap), ENODEV); // the old handle stays dead
     }},
    {"flash_and_latency_keep_the_grid", "format=mjpeg,size=320x240,flash=1000,latency=60",
     [](CaptureClient& client, double) {
         int flashes = 0;
         // 70 frames at 30 a second span 2.3 s, which always takes in at least two whole seconds
         // and hence the two flashes required at the end.
         for (int i = 0; i < 70; ++i) {
             Frame f;
             ASSERT_EQ(client.Next(&f), 0);
             const double handedOut = Now();
             const timeval& t = f.buffer.timestamp;
             // Taken at k / 30 s: the stamp (in whole µs) is within 1 µs of the grid.
             const std::int64_t us = std::int64_t(t.tv_sec) * 1000000 + t.tv_usec;
             // Finds the nearest grid index: 1033333 µs gives (30999990 + 500000) / 1000000 = 31,
             // and 31 * 1000000 / 30 is 1033333 again.
             const std::int64_t k = (us * 30 + 500000) / 1000000;
             EXPECT_LE(std::abs(us - k * 1000000 / 30), 1) << "frame " << f.buffer.sequence;
             // The stamp tells when the picture was taken, so a 60 ms latency shows up as the
             // frame's age on arrival.
             EXPECT_GE(handedOut - Seconds(t), 0.060) << "frame " << f.buffer.sequence;
             EXPECT_LT(handedOut - Seconds(t), 0.5) << "frame " << f.buffer.sequence;
             // Whole seconds lie on the 30 Hz grid, so every thirtieth frame has no microseconds
             // and must be the bright one.
             const bool onTheSecond = t.tv_usec == 0;
             const Picture p = ReadFrame(V4L2_PIX_FMT_MJPEG, 320, 240, f.data);
             ASSERT_TRUE(p.decoded);
             if (onTheSecond) {
                 ++flashes;
                 EXPECT_GT(p.meanLuma, 240) << "frame " << f.buffer.sequence;
             } else {
                 EXPECT_LT(p.meanLuma, 200) << "frame " << f.buffer.sequence;
             }
         }
         EXPECT_GE(flashes, 2);
     }},
    {"unplug_records_the_calls_made_after_enodev", "size=160x120,fault=unplug@3",
     [](CaptureClient& client, double) {
         const std::string report = ::testing::TempDir() + "fakecam_dead_calls_" + std::to_string(getpid());
         // Report lines are appended, so a file left from an earlier run would add to the expected
         // ones.
         std::remove(report.c_str());
         // The variable is looked up at each dead call, so setting it after the camera was opened
         // still works.
         setenv("GLIMRA_FAKECAM_DEAD_CALLS", report.c_str(), 1);
         int error;
         Collect(client, 100, &error);
         EXPECT_EQ(error, ENODEV); // the call that tells the client is no fault of its own
         v4l2_capability cap{};
         EXPECT_EQ(client.Ioctl(VIDIOC_QUERYCAP, &cap), ENODEV);
         int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
         EXPECT_EQ(client.Ioctl(VIDIOC_STREAMOFF, &type), ENODEV);
         EXPECT_EQ(mmap(nullptr, 4096, PROT_READ, MAP_SHARED, client.fd(), 0), MAP_FAILED);
         // Cleared so that later tests do not write to this report. Everything since setenv is an
         // EXPECT, so this line is reached even after a failure.
         unsetenv("GLIMRA_FAKECAM_DEAD_CALLS");
         // Three lines for four ENODEV answers: the one that ended Collect only marked the handle.
         EXPECT_EQ(Lines(report), (std::vector<std::string>{"node=/dev/video0 call=VIDIOC_QUERYCAP",
                                                            "node=/dev/video0 call=VIDIOC_STREAMOFF",
                                                            "node=/dev/video0 call=mmap"}));
         std::remove(report.c_str());
     }},
    {"unplug_with_returnnode_comes_back_at_that_node", "size=160x120,returnnode=/dev/video4,fault=unplug@3:300",
     [](CaptureClient& client, double) {
         v4l2_capability before{};
         ASSERT_EQ(client.Ioctl(VIDIOC_QUERYCAP, &before), 0);
         int error;
         Collect(client, 100, &error);
         EXPECT_EQ(error, ENODEV);
         struct stat st{};
         bool back = false;
         // Waits for the new node for up to about 5 s, though it is due after 300 ms.
         for (int i = 0; i < 100 && !back; ++i) {
             back = stat("/dev/video4", &st) == 0;
             if (!back) std::this_thread::sleep_for(std::chrono::milliseconds(50));
         }
         ASSERT_TRUE(back);
         EXPECT_TRUE(S_ISCHR(st.st_mode));
         EXPECT_NE(stat("/dev/video0", &st), 0) << "its old node stays away";
         EXPECT_EQ(open("/dev/video0", O_RDWR), -1);
         EXPECT_EQ(errno, ENOENT);
         // A directory listing must agree with what stat and open say about both nodes.
         const auto names = Listed("/dev");
         EXPECT_TRUE(names.count("video4"));
         EXPECT_FALSE(names.count("video0"));
         CaptureClient again("/dev/video4");
         ASSERT_EQ(again.OpenError(), 0);
         v4l2_capability after{};
         ASSERT_EQ(again.Ioctl(VIDIOC_QUERYCAP, &after), 0);
         // Card and bus_info stay the same across the move, so a client can recognise the camera
         // although its node changed.
         EXPECT_STREQ(reinterpret_cast<const char*>(after.card), reinterpret_cast<const char*>(before.card));
         EXPECT_STREQ(reinterpret_cast<const char*>(after.bus_info), reinterpret_cast<const char*>(before.bus_info));
         ASSERT_EQ(again.Start(4), 0);
         const auto frames = Collect(again, 3, &error);
         EXPECT_EQ(error, 0);
         ASSERT_FALSE(frames.empty());
         EXPECT_EQ(frames.front().buffer.sequence, 0u);
     }},
    {"unplug_without_return_stays_away", "size=160x120,fault=unplug@1",
     [](CaptureClient& client, double) {
         int error;
         Collect(client, 100, &error);
         EXPECT_EQ(error, ENODEV);
         // Gives a wrongly returning node time to appear before the open is tried.
         std::this_thread::sleep_for(std::chrono::milliseconds(300));
         EXPECT_EQ(open("/dev/video0", O_RDWR), -1);
         EXPECT_EQ(errno, ENOENT);
     }},
};

INSTANTIATE_TEST_SUITE_P(Faults, FaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FaultSpec, AMalformedCameraIsLeftOut) {
    // The schedule knows no such fault, so the whole camera is left out rather than offered
    // without it.
    ScopedCamera camera(0, "fault=explode@3");
    EXPECT_EQ(open("/dev/video0", O_RDWR), -1);
}

} // namespace
} // namespace fakecam::testing
