/*
 * Answers poll and select for sets that mix fake cameras with ordinary descriptors. Poll sleeps in
 * the real ppoll, then replaces the kernel's answer for each camera with the bits its device
 * reports under `state`, and goes round again if nothing the caller asked for is ready. Select
 * turns its sets into a pollfd list, calls Poll and turns the result back into sets.
 */
#include "readiness.h"

#include "device.h"
#include "real_calls.h"
#include "registry.h"

#include <cerrno>
#include <cstdint>
#include <vector>

namespace fakecam {

namespace {

std::int64_t Remaining(std::int64_t deadline) {
    return std::max<std::int64_t>(0, deadline - MonotonicNs());
}

} // namespace

int Poll(struct pollfd* fds, nfds_t n, const timespec* timeout, const sigset_t* mask) {
    const std::int64_t deadline =
        timeout ? MonotonicNs() + timeout->tv_sec * 1000000000LL + timeout->tv_nsec : INT64_MAX;
    std::vector<short> asked(n);
    for (;;) {
        for (nfds_t i = 0; i < n; ++i) {
            // An eventfd is writable nearly all the time, so passing on POLLOUT would end the
            // sleep at once; a camera is watched for POLLIN only. The caller's own events are put
            // back after the call.
            asked[i] = fds[i].events;
            if (HandleOf(fds[i].fd)) fds[i].events = POLLIN;
        }
        timespec left{};
        // Worked out afresh on each round, so repeated wakeups do not extend the caller's timeout.
        const std::int64_t ns = Remaining(deadline);
        left = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        const int r = real::ppoll(fds, n, deadline == INT64_MAX ? nullptr : &left, mask);
        // The calls and locking below may change errno before it is handed back.
        const int saved = errno;
        int ready = 0;
        bool spurious = false;
        for (nfds_t i = 0; i < n; ++i) {
            fds[i].events = asked[i];
            FileHandle* fh = HandleOf(fds[i].fd);
            if (!fh) {
                ready += fds[i].revents != 0;
                continue;
            }
            if (r < 0) continue;
            short bits;
            {
                std::lock_guard lock(fh->device->state);
                bits = fh->device->PollBits(fh);
            }
            const bool signalled = fds[i].revents != 0;
            // POLLERR and POLLHUP get through unasked, as poll promises.
            fds[i].revents = static_cast<short>(bits & (asked[i] | POLLERR | POLLHUP));
            ready += fds[i].revents != 0;
            spurious |= signalled && fds[i].revents == 0;
        }
        if (r < 0) {
            errno = saved;
            return r;
        }
        // Without a timeout the deadline is INT64_MAX, so only a ready descriptor or an error ends
        // the loop.
        if (ready > 0 || Remaining(deadline) == 0) return ready;
        // Readable for a reason the caller did not ask about (an event while it waits for
        // frames): wait a little rather than spin on it.
        if (spurious) {
            timespec pause{0, 2000000};
            clock_nanosleep(CLOCK_MONOTONIC, 0, &pause, nullptr);
        }
    }
}

bool AnyOurs(int n, const fd_set* r, const fd_set* w, const fd_set* e) {
    for (int fd = 0; fd < n && fd < FD_SETSIZE; ++fd)
        if (((r && FD_ISSET(fd, r)) || (w && FD_ISSET(fd, w)) || (e && FD_ISSET(fd, e))) && HandleOf(fd))
            return true;
    return false;
}

int Select(int n, fd_set* r, fd_set* w, fd_set* e, const timespec* timeout, const sigset_t* mask) {
    std::vector<pollfd> fds;
    for (int fd = 0; fd < n && fd < FD_SETSIZE; ++fd) {
        short events = 0;
        if (r && FD_ISSET(fd, r)) events |= POLLIN;
        if (w && FD_ISSET(fd, w)) events |= POLLOUT;
        if (e && FD_ISSET(fd, e)) events |= POLLPRI;
        if (events) fds.push_back({fd, events, 0});
    }
    const int result = Poll(fds.data(), fds.size(), timeout, mask);
    if (result < 0) return result;
    if (r) FD_ZERO(r);
    if (w) FD_ZERO(w);
    if (e) FD_ZERO(e);
    // Counts set bits, not descriptors: one that is ready for both reading and writing adds 2.
    int count = 0;
    for (const auto& p : fds) {
        // poll marks a closed descriptor in its own entry, where select fails the whole call.
        if (p.revents & POLLNVAL) {
            errno = EBADF;
            return -1;
        }
        // As the kernel's select: an error counts as readable and writable.
        if (r && (p.events & POLLIN) && (p.revents & (POLLIN | POLLHUP | POLLERR))) FD_SET(p.fd, r), ++count;
        if (w && (p.events & POLLOUT) && (p.revents & (POLLOUT | POLLERR))) FD_SET(p.fd, w), ++count;
        if (e && (p.events & POLLPRI) && (p.revents & POLLPRI)) FD_SET(p.fd, e), ++count;
    }
    return count;
}

} // namespace fakecam
