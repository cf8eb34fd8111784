/*
 * Keeps a camera's shared state and tells its open handles about changes. Code that alters frames,
 * events or streaming does so under `state` and then calls Changed, which wakes futex waiters and
 * brings each handle's eventfd in line. PollBits reports the same conditions as poll flags.
 * Teardown runs from FreeBuffers through StopStreaming, which ends the producer thread before any
 * buffer is reset.
 */
#include "device.h"

#include "futex.h"
#include "real_calls.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>

#include <cstdint>

namespace fakecam {

std::int64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

void Device::Reset(const CameraConfig& c) {
    config = c;
    fourcc = c.fourcc;
    size = {c.width, c.height};
    fps = c.fps;
    controls = Controls();
    cycle.reset();
}

int Device::LiveHandles() const {
    int n = 0;
    for (const auto* fh : handles)
        n += !Dead(fh);
    return n;
}

std::uint32_t Device::MaxPriority() const {
    for (int p = V4L2_PRIORITY_RECORD; p > V4L2_PRIORITY_UNSET; --p)
        if (priorityCount[p] > 0) return static_cast<std::uint32_t>(p);
    return V4L2_PRIORITY_UNSET;
}

// Equal priority passes: a handle at V4L2_PRIORITY_INTERACTIVE gets EBUSY only while another holds
// V4L2_PRIORITY_RECORD.
int Device::CheckPriority(const FileHandle* fh) const {
    return fh->priority < MaxPriority() ? EBUSY : 0;
}

void Device::Changed() {
    wakeWord.fetch_add(1);
    FutexWakeAll(wakeWord);
    for (auto* fh : handles) {
        const bool want = Dead(fh) || !streaming || !done.empty() || !fh->events.empty();
        // The eventfd is touched only on a transition, so writes do not pile up and the read finds
        // a value to take.
        if (want == fh->signalled) continue;
        if (want) {
            const std::uint64_t one = 1;
            real::write(fh->signalFd, &one, sizeof one);
        } else {
            std::uint64_t value = 0;
            real::read(fh->signalFd, &value, sizeof value);
        }
        fh->signalled = want;
    }
}

short Device::PollBits(const FileHandle* fh) const {
    if (Dead(fh)) return POLLERR | POLLHUP | POLLPRI;
    short bits = fh->events.empty() ? 0 : POLLPRI;
    // Not streaming counts as an error condition for poll, though a pending event is still
    // reported with it.
    if (!streaming) return bits | POLLERR;
    if (!done.empty()) bits |= POLLIN | POLLRDNORM;
    return bits;
}

void Device::SendEvent(const v4l2_event& event, const FileHandle* except) {
    for (auto* fh : handles) {
        if (Dead(fh)) continue;
        const FileHandle::Subscription* sub = nullptr;
        for (const auto& s : fh->subscriptions)
            if (s.type == event.type && s.id == event.id) sub = &s;
        if (!sub) continue;
        if (fh == except && !(sub->flags & V4L2_EVENT_SUB_FL_ALLOW_FEEDBACK)) continue;
        v4l2_event e = event;
        // One pending event per subscription: a newer one takes its place and keeps its changes.
        for (auto it = fh->events.begin(); it != fh->events.end(); ++it) {
            if (it->type == e.type && it->id == e.id) {
                if (e.type == V4L2_EVENT_CTRL) e.u.ctrl.changes |= it->u.ctrl.changes;
                fh->events.erase(it);
                break;
            }
        }
        // Numbered per handle, with a fresh number even for a replacement, so the reader sees a
        // gap where an event was merged away.
        e.sequence = fh->eventSequence++;
        fh->events.push_back(e);
    }
}

void Device::StopStreaming() {
    std::thread thread;
    {
        std::lock_guard lock(state);
        streaming = false;
        stopWord.store(1);
        FutexWakeAll(stopWord);
        // Taken out under the lock and joined after its release, because a producer waiting for
        // `state` could otherwise never finish. A second call finds an empty thread and skips the
        // join.
        thread = std::move(producer);
        Changed();
    }
    if (thread.joinable()) thread.join();
    std::lock_guard lock(state);
    // Only now, with the producer gone, can no buffer still be filling.
    for (auto& b : buffers) {
        b.state = Buffer::State::Dequeued;
        b.bytesused = 0;
    }
    queued.clear();
    done.clear();
    Changed();
}

void Device::FreeBuffers() {
    StopStreaming();
    std::lock_guard lock(state);
    buffers.clear();
    if (memfd >= 0) real::close(memfd);
    memfd = -1;
    owner = nullptr;
    Changed();
}

} // namespace fakecam
