/*
 * Streams frames from a V4L2 capture device through buffers the kernel shares by memory mapping.
 * Open negotiates format and rate, maps and queues the buffers and starts the stream; after that
 * Wait and Dequeue yield a filled buffer, and Requeue or the last copy from Hold returns it for
 * refilling. The descriptor, the mappings and the count of buffers handed out sit in a shared
 * Device, so held bytes outlast the stream. Once a call meets ENODEV, a flag there turns later
 * calls away from the descriptor.
 */
#include "vfw/drivers/v4l2_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace glimra::vfw {

// Retries only on EINTR; errno is left as the last call set it, and callers read it for the
// reason.
int V4l2Ioctl(int fd, unsigned long request, void* arg) {
    int r;
    do {
        r = ::ioctl(fd, request, arg);
    } while (r < 0 && errno == EINTR);
    return r;
}

namespace {

V4l2Error Failed(const char* call, const std::string& path, int code) {
    return {code, std::string(call) + " on " + path + ": " + std::strerror(code)};
}

std::string FieldText(const __u8* field, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(field);
    return std::string(text, strnlen(text, size));
}

V4l2Identity IdentityOf(const v4l2_capability& cap) {
    return {FieldText(cap.card, sizeof cap.card), FieldText(cap.bus_info, sizeof cap.bus_info)};
}

} // namespace

// Owned jointly by the stream and the pointers from Hold, so it is destroyed only after the last
// of them goes.
struct V4l2Stream::Device {
    int fd = -1;
    std::string path;
    std::mutex mutex; // the queue: QBUF, DQBUF, STREAMOFF and the descriptor's end
    bool streaming = false;
    bool gone = false; // ENODEV: the device was unplugged, and its descriptor only closes
    int outstanding = 0;
    struct Mapping {
        void* start = MAP_FAILED;
        std::size_t length = 0;
    };
    std::vector<Mapping> mappings;

    // Mappings are undone only here, when nobody can still be reading them. The stream's
    // destructor has normally run End already, so this second call finds the descriptor at -1 and
    // returns.
    ~Device() {
        End();
        for (const Mapping& m : mappings)
            if (m.start != MAP_FAILED) ::munmap(m.start, m.length);
    }
    // Stops streaming and lets go of the queue, so that the device opens anew at once even
    // while buffers are still held.
    void End() {
        std::lock_guard lock(mutex);
        if (fd < 0) return;
        if (gone) {
            ::close(fd);
            fd = -1;
            return;
        }
        if (streaming) {
            int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            const bool unplugged = V4l2Ioctl(fd, VIDIOC_STREAMOFF, &type) < 0 && errno == ENODEV;
            streaming = false;
            if (unplugged) { // learnt only now: nothing more is asked of it
                gone = true;
                ::close(fd);
                fd = -1;
                return;
            }
        }
        // A request for zero buffers frees the device's queue.
        v4l2_requestbuffers none{};
        none.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        none.memory = V4L2_MEMORY_MMAP;
        V4l2Ioctl(fd, VIDIOC_REQBUFS, &none); // refused where held buffers cannot be orphaned
        ::close(fd);
        fd = -1;
    }
    void Queue(std::uint32_t index) {
        // After End, a late return from Hold lands here with the descriptor at -1 and asks nothing
        // of the device.
        if (fd < 0 || !streaming || gone) return;
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        b.index = index;
        if (V4l2Ioctl(fd, VIDIOC_QBUF, &b) < 0 && errno == ENODEV) gone = true;
    }
};

std::unique_ptr<V4l2Stream> V4l2Stream::Open(const std::string& path,
                                             const V4l2Settings& settings, V4l2Error& error) {
    auto device = std::make_shared<Device>();
    device->path = path;
    // O_NONBLOCK makes DQBUF fail with EAGAIN instead of blocking while Dequeue holds the mutex.
    device->fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (device->fd < 0) {
        error = Failed("open", path, errno);
        return nullptr;
    }
    const int fd = device->fd;
    // From here on an early return destroys the stream, whose End closes the descriptor.
    std::unique_ptr<V4l2Stream> stream(new V4l2Stream(device));
    stream->path_ = path;
    // Unplugged while being opened: the stream that goes now only closes its descriptor.
    struct UnpluggedEnd {
        Device& device;
        const V4l2Error& error;
        // Declared after the stream, so it is destroyed first and sets the flag before the
        // stream's End reads it.
        ~UnpluggedEnd() {
            if (error.code == ENODEV) device.gone = true;
        }
    } unpluggedEnd{*device, error};

    v4l2_capability cap{};
    if (V4l2Ioctl(fd, VIDIOC_QUERYCAP, &cap) < 0) {
        error = Failed("VIDIOC_QUERYCAP", path, errno);
        return nullptr;
    }
    // The capabilities field describes the whole device, device_caps just this node; a camera can
    // have a second node that captures no video.
    const std::uint32_t caps =
        (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) {
        error = {ENODEV, path + " is no video capture device that streams"};
        return nullptr;
    }
    stream->identity_ = IdentityOf(cap);

    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.width = static_cast<std::uint32_t>(settings.width);
    fmt.fmt.pix.height = static_cast<std::uint32_t>(settings.height);
    fmt.fmt.pix.pixelformat = settings.fourcc;
    fmt.fmt.pix.field = V4L2_FIELD_NONE;
    if (V4l2Ioctl(fd, VIDIOC_S_FMT, &fmt) < 0) {
        error = Failed("VIDIOC_S_FMT", path, errno);
        return nullptr;
    }
    // The driver may change what was asked, so the format is read back from its answer: a request
    // for 800x600 can come back as 640x480.
    V4l2Format& f = stream->format_;
    f.fourcc = fmt.fmt.pix.pixelformat;
    f.width = static_cast<int>(fmt.fmt.pix.width);
    f.height = static_cast<int>(fmt.fmt.pix.height);
    f.bytesPerLine = fmt.fmt.pix.bytesperline;
    f.sizeImage = fmt.fmt.pix.sizeimage;

    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (settings.rateNum > 0 && settings.rateDen > 0) {
        // V4L2 takes the time per frame, the inverse of the rate: 30000/1001 fps goes in as
        // 1001/30000 s.
        parm.parm.capture.timeperframe.numerator = static_cast<std::uint32_t>(settings.rateDen);
        parm.parm.capture.timeperframe.denominator = static_cast<std::uint32_t>(settings.rateNum);
        // ENOTTY means the driver has no such call, which does not stop the opening.
        if (V4l2Ioctl(fd, VIDIOC_S_PARM, &parm) < 0 && errno != ENOTTY) {
            error = Failed("VIDIOC_S_PARM", path, errno);
            return nullptr;
        }
    } else if (V4l2Ioctl(fd, VIDIOC_G_PARM, &parm) < 0) {
        // Cleared so that nothing left from a failed query is taken for a rate below.
        parm = {};
    }
    if (parm.parm.capture.timeperframe.numerator > 0 &&
        parm.parm.capture.timeperframe.denominator > 0) {
        f.rateNum = static_cast<int>(parm.parm.capture.timeperframe.denominator);
        f.rateDen = static_cast<int>(parm.parm.capture.timeperframe.numerator);
    }

    v4l2_requestbuffers req{};
    // Between 2 and 32 are asked for (1 becomes 2, 100 becomes 32); the driver writes back the
    // number it granted, which is what counts below.
    req.count = static_cast<std::uint32_t>(std::clamp(settings.buffers, 2, 32));
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    if (V4l2Ioctl(fd, VIDIOC_REQBUFS, &req) < 0) {
        error = Failed("VIDIOC_REQBUFS", path, errno);
        return nullptr;
    }
    if (req.count < 2) {
        error = {ENOMEM, "VIDIOC_REQBUFS on " + path + ": the device granted " +
                             std::to_string(req.count) + " buffers"};
        return nullptr;
    }
    // Entries start as MAP_FAILED, so if mapping buffer 3 fails, the destructor unmaps 0 to 2 and
    // passes over the rest.
    device->mappings.resize(req.count);
    for (std::uint32_t i = 0; i < req.count; ++i) {
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        b.index = i;
        if (V4l2Ioctl(fd, VIDIOC_QUERYBUF, &b) < 0) {
            error = Failed("VIDIOC_QUERYBUF", path, errno);
            return nullptr;
        }
        void* start = ::mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, b.m.offset);
        if (start == MAP_FAILED) {
            error = Failed("mmap", path, errno);
            return nullptr;
        }
        device->mappings[i] = {start, b.length};
        // The buffers are queued before STREAMON, so the device has somewhere to put its first
        // frames.
        if (V4l2Ioctl(fd, VIDIOC_QBUF, &b) < 0) {
            error = Failed("VIDIOC_QBUF", path, errno);
            return nullptr;
        }
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (V4l2Ioctl(fd, VIDIOC_STREAMON, &type) < 0) {
        error = Failed("VIDIOC_STREAMON", path, errno);
        return nullptr;
    }
    device->streaming = true;
    return stream;
}

V4l2Stream::~V4l2Stream() {
    // Closes the device now, while Device itself and its mappings live on as long as a held buffer
    // needs them.
    device_->End();
}

int V4l2Stream::BufferCount() const {
    return static_cast<int>(device_->mappings.size());
}

V4l2Stream::WaitResult V4l2Stream::Wait(std::chrono::milliseconds timeout, V4l2Error& error) {
    if (Gone()) return WaitResult::Ready; // Dequeue tells, without asking the device
    pollfd p{device_->fd, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(timeout.count()));
    // A signal counts as a timeout, so this can return before the full time has passed.
    if (r == 0 || (r < 0 && errno == EINTR)) return WaitResult::TimedOut;
    if (r < 0) {
        error = Failed("poll", path_, errno);
        return WaitResult::Failed;
    }
    // An error flag alone (no buffer) is left to DQBUF to explain.
    return WaitResult::Ready;
}

bool V4l2Stream::Dequeue(V4l2Buffer& buffer, V4l2Error& error) {
    v4l2_buffer b{};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    {
        std::lock_guard lock(device_->mutex);
        if (device_->gone) {
            error = Failed("VIDIOC_DQBUF", path_, ENODEV);
            return false;
        }
        if (V4l2Ioctl(device_->fd, VIDIOC_DQBUF, &b) < 0) {
            // Saved before the error text is built, which may change errno.
            const int code = errno;
            error = Failed("VIDIOC_DQBUF", path_, code);
            device_->gone = code == ENODEV;
            return false;
        }
        // The index comes from the driver and selects a mapping below, so one out of range fails
        // with EIO and is not counted as handed out.
        if (b.index >= device_->mappings.size()) {
            error = {EIO, "VIDIOC_DQBUF on " + path_ + ": the device returned buffer " +
                              std::to_string(b.index) + " of " +
                              std::to_string(device_->mappings.size())};
            return false;
        }
        // A counted buffer must go to either Requeue or Hold, and just once, or the count drifts
        // from the buffers really held.
        ++device_->outstanding;
    }
    // Read without the lock: the mappings do not change once Open has returned.
    const Device::Mapping& m = device_->mappings[b.index];
    buffer.index = b.index;
    buffer.data = static_cast<const std::uint8_t*>(m.start);
    // Limited to the mapping, so a reader cannot run past it: 700000 reported in a mapping of
    // 614400 gives 614400.
    buffer.bytes = std::min<std::size_t>(b.bytesused, m.length);
    buffer.sequence = b.sequence;
    // For example, 12 s and 345678 us give 12345678.
    buffer.timestampMicros = std::int64_t(b.timestamp.tv_sec) * 1'000'000 + b.timestamp.tv_usec;
    // The clock is a field of several bits, so it is masked and compared rather than tested as one
    // flag.
    buffer.monotonic = (b.flags & V4L2_BUF_FLAG_TIMESTAMP_MASK) == V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC;
    buffer.error = (b.flags & V4L2_BUF_FLAG_ERROR) != 0;
    return true;
}

void V4l2Stream::Requeue(std::uint32_t index) {
    std::lock_guard lock(device_->mutex);
    --device_->outstanding;
    device_->Queue(index);
}

std::shared_ptr<const std::uint8_t> V4l2Stream::Hold(const V4l2Buffer& buffer) {
    // The deleter captures the Device, not the stream, which may be gone by then. The captured
    // pointer is released after the lock, so the mutex is not destroyed while locked.
    std::shared_ptr<Device> device = device_;
    const std::uint32_t index = buffer.index;
    return std::shared_ptr<const std::uint8_t>(buffer.data, [device, index](const std::uint8_t*) {
        std::lock_guard lock(device->mutex);
        --device->outstanding;
        device->Queue(index);
    });
}

std::optional<std::vector<V4l2ControlValue>> V4l2Stream::ReadControls() const {
    std::lock_guard lock(device_->mutex);
    if (device_->gone) return std::nullopt;
    const int fd = device_->fd;
    // Reads errno, so it has to run straight after the failing call. A failure at any point drops
    // the values gathered so far.
    const auto failed = [&]() -> std::optional<std::vector<V4l2ControlValue>> {
        if (errno == ENODEV) device_->gone = true;
        return std::nullopt;
    };
    std::vector<V4l2ControlValue> values;
    v4l2_queryctrl query{};
    query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (V4l2Ioctl(fd, VIDIOC_QUERYCTRL, &query) == 0) {
        const bool settable =
            !(query.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY |
                             V4L2_CTRL_FLAG_INACTIVE | V4L2_CTRL_FLAG_WRITE_ONLY)) &&
            (query.type == V4L2_CTRL_TYPE_INTEGER || query.type == V4L2_CTRL_TYPE_BOOLEAN ||
             query.type == V4L2_CTRL_TYPE_MENU || query.type == V4L2_CTRL_TYPE_INTEGER_MENU);
        v4l2_control current{query.id, 0};
        if (settable) {
            if (V4l2Ioctl(fd, VIDIOC_G_CTRL, &current) < 0) return failed();
            values.push_back({query.id, current.value});
        }
        query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    if (errno != EINVAL) return failed(); // EINVAL: past the last control
    return values;
}

void V4l2Stream::WriteControls(const std::vector<V4l2ControlValue>& controls) {
    std::lock_guard lock(device_->mutex);
    for (const V4l2ControlValue& c : controls) {
        // Checked on each turn, since the write before may have found the device unplugged; other
        // refusals just move on to the next control.
        if (device_->gone) return;
        v4l2_control control{c.id, c.value};
        if (V4l2Ioctl(device_->fd, VIDIOC_S_CTRL, &control) < 0 && errno == ENODEV)
            device_->gone = true;
    }
}

std::optional<V4l2Identity> QueryV4l2Identity(const std::string& path, V4l2Error& error) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = Failed("open", path, errno);
        return std::nullopt;
    }
    v4l2_capability cap{};
    const bool answered = V4l2Ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
    // The text is made before close, which could replace errno.
    if (!answered) error = Failed("VIDIOC_QUERYCAP", path, errno);
    ::close(fd);
    if (!answered) return std::nullopt;
    return IdentityOf(cap);
}

bool V4l2Stream::Gone() const {
    std::lock_guard lock(device_->mutex);
    return device_->gone;
}

int V4l2Stream::Outstanding() const {
    std::lock_guard lock(device_->mutex);
    return device_->outstanding;
}

} // namespace glimra::vfw
