// One VIDIOC request on a handle, its argument already copied in from the caller.
#pragma once

#include "device.h"

#include <cstdint>

namespace fakecam {

struct IoctlCall {
    FileHandle* fh;
    Device* device;
    int fd;                // the caller's descriptor (its O_NONBLOCK decides whether waits block)
    std::uint32_t request;
    void* arg;             // our copy of the argument
};

// Each answers the requests of its group: 0 or an errno; ENOTTY when the request is not its.
int DeviceIoctl(IoctlCall& call);  // QUERYCAP, priority, events
int FormatIoctl(IoctlCall& call);  // formats, sizes, intervals, rates, inputs
int ControlIoctl(IoctlCall& call); // controls
int StreamIoctl(IoctlCall& call);  // buffers and streaming

// The requests that waiting ones must not serialise behind.
bool Waits(std::uint32_t request);
// The requests refused to a handle below the highest priority held.
bool PriorityChecked(std::uint32_t request);

// Copies between the caller's memory and ours; false for a bad address (EFAULT).
bool CopyIn(void* ours, const void* theirs, std::size_t size);
bool CopyOut(void* theirs, const void* ours, std::size_t size);

} // namespace fakecam
