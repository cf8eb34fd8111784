/*
 * Streams frames from a V4L2 camera through memory-mapped buffers without copying them. Start
 * negotiates the format, maps and queues the buffers and turns streaming on. After that the caller
 * alternates Next and Requeue, since `held_` remembers a single dequeued buffer. The destructor
 * undoes however much of Start was reached.
 */
#include "bench/floor_camera.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace glimra::bench {

namespace {

bool Call(int fd, unsigned long request, void* arg, const char* name, std::string& why) {
    int result;
    // A signal can interrupt the call before it has done its work, so EINTR repeats it instead of
    // counting as a failure.
    do result = ::ioctl(fd, request, arg);
    while (result < 0 && errno == EINTR);
    if (result == 0) return true;
    why = std::string(name) + ": " + std::strerror(errno);
    return false;
}

} // namespace

FloorCamera::~FloorCamera() {
    // Streaming stops before the buffers are unmapped, and the descriptor is closed last. After a
    // failed Start, `streaming_`, `maps_` and `fd_` tell what there is to undo.
    if (streaming_) {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        ::ioctl(fd_, VIDIOC_STREAMOFF, &type);
    }
    for (const auto& m : maps_) ::munmap(m.data, m.length);
    if (fd_ >= 0) ::close(fd_);
}

bool FloorCamera::Start(const std::string& device, std::uint32_t fourcc, int width, int height,
                        int fps, int buffers, std::string& why) {
    fd_ = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
        why = device + ": " + std::strerror(errno);
        return false;
    }
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = std::uint32_t(width);
    format.fmt.pix.height = std::uint32_t(height);
    format.fmt.pix.pixelformat = fourcc;
    format.fmt.pix.field = V4L2_FIELD_NONE;
    if (!Call(fd_, VIDIOC_S_FMT, &format, "VIDIOC_S_FMT", why)) return false;
    // VIDIOC_S_FMT may succeed with another format or size that the driver prefers and writes back
    // into the struct, so success alone does not mean the request was met.
    if (format.fmt.pix.pixelformat != fourcc || format.fmt.pix.width != std::uint32_t(width) ||
        format.fmt.pix.height != std::uint32_t(height)) {
        why = "the camera does not offer that format and size";
        return false;
    }
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The period is a fraction of a second: 30 fps is 1/30.
    parm.parm.capture.timeperframe = {1, std::uint32_t(fps)};
    if (!Call(fd_, VIDIOC_S_PARM, &parm, "VIDIOC_S_PARM", why)) return false;
    v4l2_requestbuffers request{};
    request.count = std::uint32_t(buffers);
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (!Call(fd_, VIDIOC_REQBUFS, &request, "VIDIOC_REQBUFS", why)) return false;
    // The driver may grant a different number of buffers than asked and writes it into
    // `request.count`, so the loop goes by that.
    for (std::uint32_t i = 0; i < request.count; ++i) {
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        b.index = i;
        if (!Call(fd_, VIDIOC_QUERYBUF, &b, "VIDIOC_QUERYBUF", why)) return false;
        void* data = ::mmap(nullptr, b.length, PROT_READ, MAP_SHARED, fd_, b.m.offset);
        if (data == MAP_FAILED) {
            why = std::string("mmap: ") + std::strerror(errno);
            return false;
        }
        // Recorded before queueing, so that the destructor unmaps it if VIDIOC_QBUF fails.
        // Mappings are added in index order, which lets Next use the driver's index directly in
        // `maps_`.
        maps_.push_back({data, b.length});
        if (!Call(fd_, VIDIOC_QBUF, &b, "VIDIOC_QBUF", why)) return false;
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (!Call(fd_, VIDIOC_STREAMON, &type, "VIDIOC_STREAMON", why)) return false;
    streaming_ = true;
    return true;
}

const std::uint8_t* FloorCamera::Next(std::size_t& length, std::string& why) {
    held_ = v4l2_buffer{};
    held_.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    held_.memory = V4L2_MEMORY_MMAP;
    if (!Call(fd_, VIDIOC_DQBUF, &held_, "VIDIOC_DQBUF", why)) return nullptr;
    // Both values come from the driver and are checked before they select a mapping and a length
    // to read.
    if (held_.index >= maps_.size() || held_.bytesused > maps_[held_.index].length) {
        why = "the driver returned a buffer it did not map";
        return nullptr;
    }
    // The bytes filled, not the size of the mapping: a compressed frame usually takes less than
    // its buffer.
    length = held_.bytesused;
    return static_cast<const std::uint8_t*>(maps_[held_.index].data);
}

// Queues the buffer described by `held_`, so it belongs after a successful Next and before the
// following one. The pointer Next gave must not be read afterwards, as the driver may refill the
// buffer.
bool FloorCamera::Requeue(std::string& why) {
    return Call(fd_, VIDIOC_QBUF, &held_, "VIDIOC_QBUF", why);
}

} // namespace glimra::bench
