// The device's identity, access priority and event queue.
#include "ioctl_call.h"

#include "control_events.h"
#include "futex.h"
#include "real_calls.h"

#include <fcntl.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstring>

namespace fakecam {

namespace {

// Packs the running kernel's release one byte per part, so 6.5.12 becomes 0x06050C. The patch
// level is capped at 255 to keep it from spilling into the minor byte, and parts that cannot be
// read stay 0.
std::uint32_t KernelVersion() {
    utsname u{};
    unsigned major = 0, minor = 0, patch = 0;
    if (uname(&u) == 0) std::sscanf(u.release, "%u.%u.%u", &major, &minor, &patch);
    return (major << 16) | (minor << 8) | std::min(patch, 255u);
}

// Cuts the text to size - 1 bytes so the zero fill always leaves a terminator; size must be at
// least 1.
void Copy(std::uint8_t* to, std::size_t size, const std::string& text) {
    std::memset(to, 0, size);
    std::memcpy(to, text.data(), std::min(size - 1, text.size()));
}

int QueryCap(IoctlCall& call) {
    auto& cap = *static_cast<v4l2_capability*>(call.arg);
    std::memset(&cap, 0, sizeof cap);
    Copy(cap.driver, sizeof cap.driver, "glimra-fakecam");
    Copy(cap.card, sizeof cap.card, call.device->config.card);
    Copy(cap.bus_info, sizeof cap.bus_info, "platform:glimra-fakecam-" + std::to_string(call.device->config.index));
    cap.version = KernelVersion();
    cap.device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_EXT_PIX_FORMAT;
    cap.capabilities = cap.device_caps | V4L2_CAP_DEVICE_CAPS;
    return 0;
}

int Subscribe(IoctlCall& call) {
    Device& d = *call.device;
    auto& sub = *static_cast<v4l2_event_subscription*>(call.arg);
    std::lock_guard lock(d.state);
    if (sub.type != V4L2_EVENT_CTRL) return EINVAL;
    const ControlInfo* info = FindControl(sub.id);
    if (!info) return EINVAL;
    auto& subs = call.fh->subscriptions;
    // Subscribing again succeeds but keeps the first subscription's flags and sends no second
    // initial event.
    for (const auto& s : subs)
        if (s.type == sub.type && s.id == sub.id) return 0;
    subs.push_back({sub.type, sub.id, sub.flags});
    // A class control has no state to report.
    if ((sub.flags & V4L2_EVENT_SUB_FL_SEND_INITIAL) && info->type != V4L2_CTRL_TYPE_CTRL_CLASS) {
        std::uint32_t changes = V4L2_EVENT_CTRL_CH_FLAGS;
        // The value of a write-only control is not announced, so a button's initial event reports
        // its flags alone.
        if (!(info->flags & V4L2_CTRL_FLAG_WRITE_ONLY)) changes |= V4L2_EVENT_CTRL_CH_VALUE;
        v4l2_event e = ControlEvent(*info, d.controls.Flags(*info), d.controls.Get(info->id), changes);
        e.sequence = call.fh->eventSequence++;
        call.fh->events.push_back(e);
        d.Changed();
    }
    return 0;
}

int Unsubscribe(IoctlCall& call) {
    Device& d = *call.device;
    auto& sub = *static_cast<v4l2_event_subscription*>(call.arg);
    std::lock_guard lock(d.state);
    auto matches = [&](std::uint32_t type, std::uint32_t id) {
        // V4L2_EVENT_ALL matches whatever the id; otherwise both type and id must agree.
        return sub.type == V4L2_EVENT_ALL || (type == sub.type && id == sub.id);
    };
    auto& subs = call.fh->subscriptions;
    std::erase_if(subs, [&](const FileHandle::Subscription& s) { return matches(s.type, s.id); });
    std::erase_if(call.fh->events, [&](const v4l2_event& e) { return matches(e.type, e.id); });
    // Removing the last pending event must also take back the handle's readiness.
    d.Changed();
    return 0;
}

int DequeueEvent(IoctlCall& call) {
    Device& d = *call.device;
    // The flags are read on each call because O_NONBLOCK can be switched while the descriptor is
    // open; if reading fails, the call blocks.
    const int flags = real::fcntl(call.fd, F_GETFL, 0);
    const bool nonBlocking = flags >= 0 && (flags & O_NONBLOCK);
    for (;;) {
        std::uint32_t seen;
        {
            std::lock_guard lock(d.state);
            // Checked before the queue, so events still pending at an unplug are not handed out.
            if (d.Dead(call.fh)) return ENODEV;
            auto& events = call.fh->events;
            if (!events.empty()) {
                auto& e = *static_cast<v4l2_event*>(call.arg);
                e = events.front();
                events.pop_front();
                // Counts what is left after this one: with three queued, the first comes back with
                // pending 2.
                e.pending = static_cast<std::uint32_t>(events.size());
                d.Changed();
                return 0;
            }
            if (nonBlocking) return ENOENT;
            // Read under the lock but waited on after its release. A change in between alters the
            // word, so the wait returns at once instead of missing the wakeup.
            seen = d.wakeWord.load();
        }
        if (FutexWait(d.wakeWord, seen, nullptr) == EINTR) return EINTR;
    }
}

int SetPriority(IoctlCall& call) {
    Device& d = *call.device;
    const std::uint32_t p = *static_cast<std::uint32_t*>(call.arg);
    // Also keeps p within priorityCount, which has four entries.
    if (p != V4L2_PRIORITY_BACKGROUND && p != V4L2_PRIORITY_INTERACTIVE && p != V4L2_PRIORITY_RECORD) return EINVAL;
    std::lock_guard lock(d.state);
    // The count moves from the old priority to the new one under the lock, so MaxPriority and
    // CheckPriority do not see the handle missing or counted twice.
    --d.priorityCount[call.fh->priority];
    ++d.priorityCount[p];
    call.fh->priority = p;
    return 0;
}

} // namespace

// The requests that change format, controls, buffers, streaming or priority; queries and event
// calls are not among them.
bool PriorityChecked(std::uint32_t request) {
    switch (request) {
    case VIDIOC_S_FMT:
    case VIDIOC_S_PARM:
    case VIDIOC_S_INPUT:
    case VIDIOC_S_CTRL:
    case VIDIOC_S_EXT_CTRLS:
    case VIDIOC_REQBUFS:
    case VIDIOC_CREATE_BUFS:
    case VIDIOC_STREAMON:
    case VIDIOC_STREAMOFF:
    case VIDIOC_S_PRIORITY:
        return true;
    default:
        return false;
    }
}

int DeviceIoctl(IoctlCall& call) {
    switch (call.request) {
    case VIDIOC_QUERYCAP:
        return QueryCap(call);
    case VIDIOC_G_PRIORITY: {
        std::lock_guard lock(call.device->state);
        // The device's priority: the highest any handle holds.
        *static_cast<std::uint32_t*>(call.arg) = call.device->MaxPriority();
        return 0;
    }
    case VIDIOC_S_PRIORITY:
        return SetPriority(call);
    case VIDIOC_SUBSCRIBE_EVENT:
        return Subscribe(call);
    case VIDIOC_UNSUBSCRIBE_EVENT:
        return Unsubscribe(call);
    case VIDIOC_DQEVENT:
        return DequeueEvent(call);
    default:
        // ENOTTY is the usual answer for a request that is not handled.
        return ENOTTY;
    }
}

} // namespace fakecam
