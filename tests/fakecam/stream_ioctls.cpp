// Memory-mapped buffers and streaming, as the videobuf2 core answers for a UVC webcam.
#include "ioctl_call.h"

#include "futex.h"
#include "producer.h"
#include "real_calls.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace fakecam {

namespace {

constexpr std::uint32_t kMaxBuffers = 32;

bool Capture(std::uint32_t type) {
    return type == V4L2_BUF_TYPE_VIDEO_CAPTURE;
}

// Describes a buffer to the caller, wiping the whole struct first. `index` comes by value because
// callers pass the index held in `out` itself, which the wipe clears.
void Fill(v4l2_buffer& out, const Buffer& b, std::uint32_t index) {
    std::memset(&out, 0, sizeof out);
    out.index = index;
    out.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    out.memory = V4L2_MEMORY_MMAP;
    out.field = V4L2_FIELD_NONE;
    out.m.offset = b.offset;
    out.length = b.length;
    out.flags = V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC | V4L2_BUF_FLAG_TSTAMP_SRC_EOF;
    if (b.state == Buffer::State::Queued || b.state == Buffer::State::Filling) out.flags |= V4L2_BUF_FLAG_QUEUED;
    if (b.state == Buffer::State::Done) out.flags |= V4L2_BUF_FLAG_DONE;
    // Length, sequence and stamp belong to a finished frame; for a queued buffer they stay 0.
    if (b.state == Buffer::State::Done || b.state == Buffer::State::Dequeued) {
        out.bytesused = b.bytesused;
        out.sequence = b.sequence;
        out.timestamp = b.timestamp;
        if (b.error) out.flags |= V4L2_BUF_FLAG_ERROR;
    }
}

bool NonBlocking(int fd) {
    const int flags = real::fcntl(fd, F_GETFL, 0);
    return flags >= 0 && (flags & O_NONBLOCK);
}

// Allocates the queue as one memfd cut into equal buffers. The old buffers go first, so a failure
// after that does not bring them back.
int RequestBuffers(IoctlCall& call) {
    Device& d = *call.device;
    auto& r = *static_cast<v4l2_requestbuffers*>(call.arg);
    if (!Capture(r.type)) return EINVAL;
    // Filled in before the memory check, so a caller probing with an unsupported memory type still
    // learns the capabilities.
    r.capabilities = V4L2_BUF_CAP_SUPPORTS_MMAP | V4L2_BUF_CAP_SUPPORTS_ORPHANED_BUFS;
    r.flags = 0;
    std::memset(r.reserved, 0, sizeof r.reserved);
    if (r.memory != V4L2_MEMORY_MMAP) return EINVAL;
    std::uint32_t sizeimage;
    {
        std::lock_guard lock(d.state);
        if (d.owner && d.owner != call.fh) return EBUSY;
        if (d.streaming) return EBUSY;
        sizeimage = ImageSize(d.fourcc, d.size);
    }
    d.FreeBuffers();
    if (r.count == 0) return 0;
    // 1 becomes 2 and 100 becomes 32; the caller reads the real number back from r.count.
    const std::uint32_t count = std::clamp<std::uint32_t>(r.count, 2, kMaxBuffers);
    const std::uint32_t page = static_cast<std::uint32_t>(sysconf(_SC_PAGESIZE));
    // Offsets are later passed to mmap and so have to be multiples of the page size. At 160x120
    // the 38400 bytes become 40960 with 4096-byte pages, and buffer 1 starts at 40960.
    const std::uint32_t length = (sizeimage + page - 1) / page * page;
    const int memfd = static_cast<int>(syscall(SYS_memfd_create, "glimra-fakecam", MFD_CLOEXEC));
    if (memfd < 0) return ENOMEM;
    if (syscall(SYS_ftruncate, memfd, static_cast<off_t>(length) * count) != 0) {
        real::close(memfd);
        return ENOMEM;
    }
    std::lock_guard lock(d.state);
    d.memfd = memfd;
    d.buffers.assign(count, Buffer{});
    for (std::uint32_t i = 0; i < count; ++i) {
        d.buffers[i].offset = i * length;
        d.buffers[i].length = length;
    }
    d.owner = call.fh;
    r.count = count;
    return 0;
}

int QueryBuffer(IoctlCall& call) {
    Device& d = *call.device;
    auto& b = *static_cast<v4l2_buffer*>(call.arg);
    std::lock_guard lock(d.state);
    if (!Capture(b.type) || b.index >= d.buffers.size()) return EINVAL;
    Fill(b, d.buffers[b.index], b.index);
    return 0;
}

int QueueBuffer(IoctlCall& call) {
    Device& d = *call.device;
    auto& b = *static_cast<v4l2_buffer*>(call.arg);
    std::lock_guard lock(d.state);
    if (!Capture(b.type) || b.memory != V4L2_MEMORY_MMAP) return EINVAL;
    if (d.owner && d.owner != call.fh) return EBUSY;
    if (b.index >= d.buffers.size()) return EINVAL;
    Buffer& buffer = d.buffers[b.index];
    // Refuses a buffer that is queued, being filled or waiting in `done`, so no index is listed
    // twice.
    if (buffer.state != Buffer::State::Dequeued) return EINVAL;
    buffer.state = Buffer::State::Queued;
    buffer.error = false;
    d.queued.push_back(static_cast<int>(b.index));
    Fill(b, buffer, b.index);
    return 0;
}

// Hands out the oldest finished frame, or sleeps on wakeWord and then checks every condition
// again, since the stream may have stopped or the camera gone meanwhile.
int DequeueBuffer(IoctlCall& call) {
    Device& d = *call.device;
    auto& b = *static_cast<v4l2_buffer*>(call.arg);
    if (!Capture(b.type) || b.memory != V4L2_MEMORY_MMAP) return EINVAL;
    const bool nonBlocking = NonBlocking(call.fd);
    for (;;) {
        std::uint32_t seen;
        {
            std::lock_guard lock(d.state);
            // Has to come before the streaming check: an unplug also clears `streaming`, and the
            // client would get EINVAL instead of ENODEV.
            if (d.Dead(call.fh)) return ENODEV;
            if (d.owner && d.owner != call.fh) return EBUSY;
            if (!d.streaming) return EINVAL;
            if (!d.done.empty()) {
                const int index = d.done.front();
                d.done.pop_front();
                Buffer& buffer = d.buffers[static_cast<std::size_t>(index)];
                buffer.state = Buffer::State::Dequeued;
                Fill(b, buffer, static_cast<std::uint32_t>(index));
                d.Changed();
                return 0;
            }
            if (nonBlocking) return EAGAIN;
            // Read under `state`: if the word changes before the sleep begins, FutexWait returns
            // at once and no frame is missed.
            seen = d.wakeWord.load();
        }
        if (FutexWait(d.wakeWord, seen, nullptr) == EINTR) return EINTR;
    }
}

int StreamOn(IoctlCall& call) {
    Device& d = *call.device;
    if (!Capture(*static_cast<int*>(call.arg))) return EINVAL;
    PictureSettings settings;
    // A producer that ended by itself, as after an unplug, is still joinable, and assigning a new
    // thread over it would terminate the program. It is joined with `state` released, since Run
    // may need that lock to finish.
    std::thread leftover;
    {
        std::lock_guard lock(d.state);
        if (d.owner && d.owner != call.fh) return EBUSY;
        if (d.buffers.empty()) return EINVAL;
        // Starting a running stream succeeds and changes nothing.
        if (d.streaming) return 0;
        leftover = std::move(d.producer);
        settings = {d.fourcc, d.size.width, d.size.height, d.controls.Get(V4L2_CID_BRIGHTNESS),
                    d.controls.Get(V4L2_CID_CONTRAST), d.controls.Get(V4L2_CID_SATURATION)};
    }
    if (leftover.joinable()) leftover.join();
    auto cycle = FrameCycle::Get(settings);
    if (!cycle) return EIO;
    std::lock_guard lock(d.state);
    d.cycle = cycle;
    d.owner = call.fh;
    d.streaming = true;
    StartProducer(d);
    d.Changed();
    return 0;
}

int StreamOff(IoctlCall& call) {
    Device& d = *call.device;
    if (!Capture(*static_cast<int*>(call.arg))) return EINVAL;
    {
        // The lock covers only the owner check; StopStreaming is called without it.
        std::lock_guard lock(d.state);
        if (d.owner && d.owner != call.fh) return EBUSY;
    }
    d.StopStreaming();
    return 0;
}

} // namespace

bool Waits(std::uint32_t request) {
    return request == VIDIOC_DQBUF || request == VIDIOC_DQEVENT;
}

// The handlers return 0 or a positive errno value; ENOTTY tells the caller that the request is not
// a streaming one.
int StreamIoctl(IoctlCall& call) {
    switch (call.request) {
    case VIDIOC_REQBUFS:
        return RequestBuffers(call);
    case VIDIOC_QUERYBUF:
        return QueryBuffer(call);
    case VIDIOC_QBUF:
        return QueueBuffer(call);
    case VIDIOC_DQBUF:
        return DequeueBuffer(call);
    case VIDIOC_STREAMON:
        return StreamOn(call);
    case VIDIOC_STREAMOFF:
        return StreamOff(call);
    default:
        return ENOTTY;
    }
}

} // namespace fakecam
