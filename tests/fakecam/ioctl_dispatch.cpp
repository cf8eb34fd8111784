#include "ioctl_dispatch.h"

#include "call_log.h"
#include "ioctl_call.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fakecam {

// The kernel's user copy fails on a bad pointer with EFAULT instead of a crash; so does ours.
bool CopyIn(void* ours, const void* theirs, std::size_t size) {
    if (size == 0) return true;
    iovec local{ours, size};
    iovec remote{const_cast<void*>(theirs), size};
    return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

bool CopyOut(void* theirs, const void* ours, std::size_t size) {
    if (size == 0) return true;
    iovec local{const_cast<void*>(ours), size};
    iovec remote{theirs, size};
    return process_vm_writev(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

namespace {

int Dispatch(IoctlCall& call) {
    int r = DeviceIoctl(call);
    if (r == ENOTTY) r = FormatIoctl(call);
    if (r == ENOTTY) r = ControlIoctl(call);
    if (r == ENOTTY) r = StreamIoctl(call);
    return r;
}

bool Known(std::uint32_t request) {
    switch (request) {
    case VIDIOC_QUERYCAP: case VIDIOC_G_PRIORITY: case VIDIOC_S_PRIORITY: case VIDIOC_SUBSCRIBE_EVENT:
    case VIDIOC_UNSUBSCRIBE_EVENT: case VIDIOC_DQEVENT: case VIDIOC_ENUM_FMT: case VIDIOC_G_FMT:
    case VIDIOC_S_FMT: case VIDIOC_TRY_FMT: case VIDIOC_ENUM_FRAMESIZES: case VIDIOC_ENUM_FRAMEINTERVALS:
    case VIDIOC_G_PARM: case VIDIOC_S_PARM: case VIDIOC_ENUMINPUT: case VIDIOC_G_INPUT: case VIDIOC_S_INPUT:
    case VIDIOC_QUERYCTRL: case VIDIOC_QUERY_EXT_CTRL: case VIDIOC_QUERYMENU: case VIDIOC_G_CTRL:
    case VIDIOC_S_CTRL: case VIDIOC_G_EXT_CTRLS: case VIDIOC_S_EXT_CTRLS: case VIDIOC_TRY_EXT_CTRLS:
    case VIDIOC_REQBUFS: case VIDIOC_QUERYBUF: case VIDIOC_QBUF: case VIDIOC_DQBUF: case VIDIOC_STREAMON:
    case VIDIOC_STREAMOFF:
        return true;
    default:
        return false;
    }
}

} // namespace

int Ioctl(FileHandle* fh, int fd, unsigned long longRequest, void* arg) {
    // The kernel takes the request as 32 bits; an int request sign-extends.
    const auto request = static_cast<std::uint32_t>(longRequest);
    Device& d = *fh->device;
    {
        std::lock_guard lock(d.state);
        if (d.Dead(fh)) {
            errno = ENODEV;
            return -1;
        }
    }
    if (!Known(request)) {
        errno = ENOTTY;
        return -1;
    }
    const std::size_t size = _IOC_SIZE(request);
    alignas(8) unsigned char local[1024];
    std::memset(local, 0, sizeof local);
    if (size > sizeof local) {
        errno = ENOTTY;
        return -1;
    }
    if ((_IOC_DIR(request) & _IOC_WRITE) && !CopyIn(local, arg, size)) {
        errno = EFAULT;
        return -1;
    }
    IoctlCall call{fh, &d, fd, request, local};
    int error;
    if (Waits(request)) {
        error = Dispatch(call);
    } else {
        std::lock_guard operation(d.operation);
        {
            std::lock_guard lock(d.state);
            error = d.Dead(fh) ? ENODEV : PriorityChecked(request) ? d.CheckPriority(fh) : 0;
        }
        if (!error) error = Dispatch(call);
    }
    // Extended controls report error_idx even when they fail.
    const bool always = request == VIDIOC_G_EXT_CTRLS || request == VIDIOC_S_EXT_CTRLS ||
                        request == VIDIOC_TRY_EXT_CTRLS;
    if ((_IOC_DIR(request) & _IOC_READ) && (!error || (always && error != EFAULT)) && !CopyOut(arg, local, size))
        error = EFAULT;
    if (error) {
        errno = error;
        return -1;
    }
    LogCall(call);
    return 0;
}

} // namespace fakecam
