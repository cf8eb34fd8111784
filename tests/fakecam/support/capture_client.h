// A test's V4L2 client: the plain uAPI calls a capture program makes, with mmap buffers.
#pragma once

#include <linux/videodev2.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fakecam::testing {

struct Frame {
    v4l2_buffer buffer{};
    std::vector<std::uint8_t> data;
};

class CaptureClient {
public:
    // Opens the node (errno in `OpenError()` when it fails).
    explicit CaptureClient(const std::string& node = "/dev/video0", bool nonBlocking = false);
    ~CaptureClient();
    CaptureClient(const CaptureClient&) = delete;
    CaptureClient& operator=(const CaptureClient&) = delete;

    int fd() const { return fd_; }
    int OpenError() const { return openError_; }

    // ioctl returning 0 or the errno.
    int Ioctl(unsigned long request, void* arg) const;
    int SetFormat(std::uint32_t fourcc, int width, int height);
    int SetRate(int fps);
    // REQBUFS + QUERYBUF + mmap + QBUF of every buffer, then STREAMON. 0 or the first errno.
    int Start(std::uint32_t count = 4);
    int Stop();
    // Dequeues one frame (copying its bytes) and queues the buffer again. 0 or the errno.
    int Next(Frame* frame);
    v4l2_pix_format Format() const;

private:
    int fd_ = -1;
    int openError_ = 0;
    std::vector<std::pair<void*, std::size_t>> maps_;
};

} // namespace fakecam::testing
