#include "ioctl_dispatch.h"

#include "call_log.h"
#include "dead_calls.h"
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
    // The copy targets our own process, but the kernel does the access: an unmapped page makes it
    // fail or come up short, and both differ from `size`.
    return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

bool CopyOut(void* theirs, const void* ours, std::size_t size) {
    if (size == 0) return true;
    iovec local{const_cast<void*>(ours), size};
    iovec remote{theirs, size};
    return process_vm_writev(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

namespace {

// ENOTTY means that the request is not the group's, so the call moves on to the next; any other
// result, 0 or an errno, is final.
int Dispatch(IoctlCall& call) {
    int r = DeviceIoctl(call);
    if (r == ENOTTY) r = FormatIoctl(call);
    if (r == ENOTTY) r = ControlIoctl(call);
    if (r == ENOTTY) r = StreamIoctl(call);
    return r;
}

// The requests this camera answers, by name; null for any other.
const char* KnownName(std::uint32_t request) {
    switch (request) {
#define FAKECAM_REQUEST(name) \
    case name:                \
        return #name;
        FAKECAM_REQUEST(VIDIOC_QUERYCAP) FAKECAM_REQUEST(VIDIOC_G_PRIORITY) FAKECAM_REQUEST(VIDIOC_S_PRIORITY)
        FAKECAM_REQUEST(VIDIOC_SUBSCRIBE_EVENT) FAKECAM_REQUEST(VIDIOC_UNSUBSCRIBE_EVENT)
        FAKECAM_REQUEST(VIDIOC_DQEVENT) FAKECAM_REQUEST(VIDIOC_ENUM_FMT) FAKECAM_REQUEST(VIDIOC_G_FMT)
        FAKECAM_REQUEST(VIDIOC_S_FMT) FAKECAM_REQUEST(VIDIOC_TRY_FMT) FAKECAM_REQUEST(VIDIOC_ENUM_FRAMESIZES)
        FAKECAM_REQUEST(VIDIOC_ENUM_FRAMEINTERVALS) FAKECAM_REQUEST(VIDIOC_G_PARM) FAKECAM_REQUEST(VIDIOC_S_PARM)
        FAKECAM_REQUEST(VIDIOC_ENUMINPUT) FAKECAM_REQUEST(VIDIOC_G_INPUT) FAKECAM_REQUEST(VIDIOC_S_INPUT)
        FAKECAM_REQUEST(VIDIOC_QUERYCTRL) FAKECAM_REQUEST(VIDIOC_QUERY_EXT_CTRL) FAKECAM_REQUEST(VIDIOC_QUERYMENU)
        FAKECAM_REQUEST(VIDIOC_G_CTRL) FAKECAM_REQUEST(VIDIOC_S_CTRL) FAKECAM_REQUEST(VIDIOC_G_EXT_CTRLS)
        FAKECAM_REQUEST(VIDIOC_S_EXT_CTRLS) FAKECAM_REQUEST(VIDIOC_TRY_EXT_CTRLS) FAKECAM_REQUEST(VIDIOC_REQBUFS)
        FAKECAM_REQUEST(VIDIOC_QUERYBUF) FAKECAM_REQUEST(VIDIOC_QBUF) FAKECAM_REQUEST(VIDIOC_DQBUF)
        FAKECAM_REQUEST(VIDIOC_STREAMON) FAKECAM_REQUEST(VIDIOC_STREAMOFF)
#undef FAKECAM_REQUEST
    default:
        return nullptr;
    }
}

} // namespace

int Ioctl(FileHandle* fh, int fd, unsigned long longRequest, void* arg) {
    // The kernel takes the request as 32 bits; an int request sign-extends.
    const auto request = static_cast<std::uint32_t>(longRequest);
    Device& d = *fh->device;
    const char* name = KnownName(request);
    {
        std::lock_guard lock(d.state);
        if (d.Dead(fh)) {
            NoteGoneAnswer(*fh, name ? name : "ioctl");
            errno = ENODEV;
            return -1;
        }
    }
    if (!name) {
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
    if (error == ENODEV) {
        std::lock_guard lock(d.state);
        NoteGoneAnswer(*fh, name);
    }
    if (error) {
        errno = error;
        return -1;
    }
    LogCall(call);
    return 0;
}

} // namespace fakecam
