// Streaming through the uAPI as a capture program does it.
#include "fakecam/fakecam.h"
#include "support/capture_client.h"
#include "support/frame_reader.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>

#include <cerrno>
#include <string>

namespace fakecam::testing {
namespace {

// One format, size and rate to stream; `name` ends up in the test's name.
struct StreamCase {
    const char* name;
    std::uint32_t fourcc;
    int width;
    int height;
    int fps;
};

class StreamTest : public ::testing::TestWithParam<StreamCase> {};

// Every frame decodes, its strip reads sequence % 30, sequences rise and stamps are monotonic.
TEST_P(StreamTest, FramesCarryTheirSequenceInTheStrip) {
    const auto& c = GetParam();
    ScopedCamera camera(0, "");
    CaptureClient client;
    ASSERT_EQ(client.OpenError(), 0);
    ASSERT_EQ(client.SetFormat(c.fourcc, c.width, c.height), 0);
    ASSERT_EQ(client.SetRate(c.fps), 0);
    const auto pix = client.Format();
    ASSERT_EQ(pix.width, static_cast<std::uint32_t>(c.width));
    ASSERT_EQ(pix.pixelformat, c.fourcc);
    ASSERT_EQ(client.Start(4), 0);
    // Starts at -1 so that a first frame numbered 0 counts as a rise.
    std::int64_t lastSequence = -1;
    double lastStamp = 0;
    for (int i = 0; i < 12; ++i) {
        Frame f;
        ASSERT_EQ(client.Next(&f), 0);
        const auto& b = f.buffer;
        EXPECT_TRUE(b.flags & V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC);
        // Greater, not one more: a client that decodes each picture may fall behind and lose
        // frames.
        EXPECT_GT(static_cast<std::int64_t>(b.sequence), lastSequence);
        const double stamp = b.timestamp.tv_sec + b.timestamp.tv_usec / 1e6;
        EXPECT_GT(stamp, lastStamp);
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // The producer stamps a frame from the same clock before handing it over, so the stamp
        // cannot lie ahead of now.
        EXPECT_LE(stamp, now.tv_sec + now.tv_nsec / 1e9);
        // Raw frames fill sizeimage exactly, 614400 bytes at 640x480; MJPEG lengths vary.
        if (c.fourcc == V4L2_PIX_FMT_YUYV) {
            EXPECT_EQ(b.bytesused, pix.sizeimage);
        }
        const Picture p = ReadFrame(c.fourcc, c.width, c.height, f.data);
        ASSERT_TRUE(p.decoded) << "frame " << b.sequence;
        EXPECT_EQ(p.number, b.sequence % 30) << "frame " << b.sequence;
        lastSequence = b.sequence;
        lastStamp = stamp;
    }
    EXPECT_EQ(client.Stop(), 0);
}

// YUYV runs on both sides of the 640x480 limit, so 720p asks for 10 fps, the fastest offered
// there. The names hold only letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Formats, StreamTest,
                         ::testing::Values(StreamCase{"yuyv_vga", V4L2_PIX_FMT_YUYV, 640, 480, 30},
                                           StreamCase{"yuyv_qqvga", V4L2_PIX_FMT_YUYV, 160, 120, 15},
                                           StreamCase{"yuyv_720p", V4L2_PIX_FMT_YUYV, 1280, 720, 10},
                                           StreamCase{"mjpeg_vga", V4L2_PIX_FMT_MJPEG, 640, 480, 30},
                                           StreamCase{"mjpeg_1080p", V4L2_PIX_FMT_MJPEG, 1920, 1080, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

// A client that keeps up loses no frame: sequences are consecutive. Only counts, no pacing.
TEST(Stream, AClientThatKeepsUpSeesEveryFrameInOrder) {
    ScopedCamera camera(0, "size=160x120");
    CaptureClient client;
    // Eight buffers let the client lag by several frames before the producer finds none queued,
    // which would use up a sequence number.
    ASSERT_EQ(client.Start(8), 0);
    Frame f;
    ASSERT_EQ(client.Next(&f), 0);
    std::uint32_t last = f.buffer.sequence;
    for (int i = 0; i < 30; ++i) {
        ASSERT_EQ(client.Next(&f), 0);
        EXPECT_EQ(f.buffer.sequence, last + 1);
        last = f.buffer.sequence;
    }
}

// At 15 fps a frame is about 67 ms away, which gives the non-blocking calls time to find nothing
// done. The 5000 ms limit on poll only stops a hang.
TEST(Stream, NonBlockingDequeueSaysEagainUntilAFrameIsDoneAndPollTellsWhen) {
    ScopedCamera camera(0, "size=160x120,fps=15");
    CaptureClient client("/dev/video0", true);
    ASSERT_EQ(client.Start(4), 0);
    Frame f;
    EXPECT_EQ(client.Next(&f), EAGAIN); // the first frame is one interval away
    pollfd p{client.fd(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    EXPECT_TRUE(p.revents & POLLIN);
    EXPECT_EQ(client.Next(&f), 0);
    EXPECT_EQ(f.buffer.sequence, 0u);
    // The one finished frame has been taken, and the next is an interval away.
    EXPECT_EQ(client.Next(&f), EAGAIN);
}

TEST(Stream, PollSaysErrorWhileNotStreamingAndDequeueIsInvalid) {
    ScopedCamera camera(0, "");
    CaptureClient client("/dev/video0", true);
    pollfd p{client.fd(), POLLIN, 0};
    // With a zero timeout the error has to be there at once; POLLERR comes back although only
    // POLLIN was asked for.
    ASSERT_EQ(poll(&p, 1, 0), 1);
    EXPECT_EQ(p.revents, POLLERR);
    ASSERT_EQ(client.Start(2), 0);
    // Buffers were allocated by Start, so the EINVAL below comes from the stopped stream; a
    // running one with no frame would say EAGAIN.
    ASSERT_EQ(client.Stop(), 0);
    Frame f;
    EXPECT_EQ(client.Next(&f), EINVAL);
}

TEST(Stream, FormatAndRateAreRefusedWhileBuffersAreAllocated) {
    ScopedCamera camera(0, "");
    CaptureClient client;
    ASSERT_EQ(client.Start(2), 0);
    EXPECT_EQ(client.SetFormat(V4L2_PIX_FMT_MJPEG, 320, 240), EBUSY);
    EXPECT_EQ(client.SetRate(15), EBUSY);
    ASSERT_EQ(client.Stop(), 0);
    EXPECT_EQ(client.SetFormat(V4L2_PIX_FMT_MJPEG, 320, 240), EBUSY); // buffers still there
    // The count stays 0, which frees the buffers and with them the hold on the format.
    v4l2_requestbuffers r{};
    r.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    r.memory = V4L2_MEMORY_MMAP;
    ASSERT_EQ(client.Ioctl(VIDIOC_REQBUFS, &r), 0);
    EXPECT_EQ(client.SetFormat(V4L2_PIX_FMT_MJPEG, 320, 240), 0);
}

// A second open cannot take the queue another handle owns.
TEST(Stream, TheQueueBelongsToTheHandleThatAllocatedIt) {
    ScopedCamera camera(0, "");
    CaptureClient first;
    CaptureClient second;
    ASSERT_EQ(first.Start(2), 0);
    // Ownership goes by handle, not by process: both clients live in this one test.
    EXPECT_EQ(second.Start(2), EBUSY);
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    EXPECT_EQ(second.Ioctl(VIDIOC_STREAMOFF, &type), EBUSY);
    Frame f;
    // A frame still arrives, so the refused STREAMOFF left the first client's stream running.
    EXPECT_EQ(first.Next(&f), 0);
}

} // namespace
} // namespace fakecam::testing
