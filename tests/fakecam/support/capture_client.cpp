/*
 * Drives a V4L2 capture device through raw ioctls and reports failures as errno values. The
 * constructor opens the node, SetFormat and SetRate configure it, Start maps and queues the
 * buffers and turns streaming on, and Next then takes one frame at a time. These steps share the
 * descriptor, and Next finds a frame's bytes through the mappings Start stored.
 */
#include "support/capture_client.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fakecam::testing {

CaptureClient::CaptureClient(const std::string& node, bool nonBlocking) {
    fd_ = ::open(node.c_str(), O_RDWR | (nonBlocking ? O_NONBLOCK : 0));
    if (fd_ < 0) openError_ = errno;
}

CaptureClient::~CaptureClient() {
    for (auto [addr, length] : maps_)
        munmap(addr, length);
    if (fd_ >= 0) ::close(fd_);
}

int CaptureClient::Ioctl(unsigned long request, void* arg) const {
    return ::ioctl(fd_, request, arg) == 0 ? 0 : errno;
}

int CaptureClient::SetFormat(std::uint32_t fourcc, int width, int height) {
    v4l2_format f{};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    f.fmt.pix.pixelformat = fourcc;
    f.fmt.pix.width = static_cast<std::uint32_t>(width);
    f.fmt.pix.height = static_cast<std::uint32_t>(height);
    return Ioctl(VIDIOC_S_FMT, &f);
}

int CaptureClient::SetRate(int fps) {
    v4l2_streamparm p{};
    p.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // V4L2 takes seconds per frame, so the rate is the denominator: 30 fps becomes 1/30.
    p.parm.capture.timeperframe = {1, static_cast<std::uint32_t>(fps)};
    return Ioctl(VIDIOC_S_PARM, &p);
}

v4l2_pix_format CaptureClient::Format() const {
    v4l2_format f{};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    Ioctl(VIDIOC_G_FMT, &f);
    return f.fmt.pix;
}

int CaptureClient::Start(std::uint32_t count) {
    v4l2_requestbuffers r{};
    r.count = count;
    r.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    r.memory = V4L2_MEMORY_MMAP;
    if (int e = Ioctl(VIDIOC_REQBUFS, &r)) return e;
    // REQBUFS writes back how many buffers the driver granted, which may differ from the number
    // asked for.
    for (std::uint32_t i = 0; i < r.count; ++i) {
        v4l2_buffer b{};
        b.index = i;
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        if (int e = Ioctl(VIDIOC_QUERYBUF, &b)) return e;
        void* addr = mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, b.m.offset);
        if (addr == MAP_FAILED) return errno;
        // Stored before queueing, so the destructor unmaps it even if QBUF fails, and in index
        // order, because Next looks mappings up by buffer index.
        maps_.emplace_back(addr, b.length);
        if (int e = Ioctl(VIDIOC_QBUF, &b)) return e;
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    return Ioctl(VIDIOC_STREAMON, &type);
}

int CaptureClient::Stop() {
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    return Ioctl(VIDIOC_STREAMOFF, &type);
}

int CaptureClient::Next(Frame* frame) {
    v4l2_buffer b{};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    if (int e = Ioctl(VIDIOC_DQBUF, &b)) return e;
    if (b.index >= maps_.size()) return ERANGE;
    const auto* data = static_cast<const std::uint8_t*>(maps_[b.index].first);
    frame->buffer = b;
    // The bytes must be copied before QBUF, after which the driver may overwrite the buffer.
    frame->data.assign(data, data + b.bytesused);
    return Ioctl(VIDIOC_QBUF, &b);
}

} // namespace fakecam::testing
