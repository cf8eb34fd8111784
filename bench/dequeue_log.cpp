/*
 * Keeps a ring of recently dequeued V4L2 buffers. The exported ioctl forwards each call and hands
 * successful dequeues to Note, which stores them under a mutex, since the calls may come from a
 * different thread than the queries.
 */
#include "bench/dequeue_log.h"

#include "bench/bench_window.h"

#include <linux/videodev2.h>

#include <array>
#include <cstdarg>
#include <dlfcn.h>
#include <mutex>

namespace glimra::bench {

namespace {

constexpr std::size_t kKept = 512;

// `count` is the running total and also picks the slot: the 513th entry, at count 512, overwrites
// slot 0.
struct Log {
    std::mutex mutex;
    std::array<Dequeued, kKept> entries{};
    long long count = 0;
};

// Built on first use, so an ioctl made during static initialisation already finds a working log.
Log& TheLog() {
    static Log log;
    return log;
}

void Note(const v4l2_buffer& buffer) {
    Dequeued d;
    d.sequence = buffer.sequence;
    d.stampNs = buffer.timestamp.tv_sec * 1'000'000'000LL + buffer.timestamp.tv_usec * 1000LL;
    d.dequeuedNs = MonotonicNs();
    Log& log = TheLog();
    std::lock_guard lock(log.mutex);
    log.entries[static_cast<std::size_t>(log.count % kKept)] = d;
    ++log.count;
}

} // namespace

std::optional<Dequeued> NewestDequeued(std::uint32_t residue, std::uint32_t cycle,
                                       long long beforeNs) {
    Log& log = TheLog();
    std::lock_guard lock(log.mutex);
    // With 600 noted, the search runs from 599 down to 88, the oldest entry not yet overwritten.
    // `cycle` must not be 0.
    const long long oldest = log.count > static_cast<long long>(kKept) ? log.count - static_cast<long long>(kKept) : 0;
    for (long long i = log.count - 1; i >= oldest; --i) {
        const Dequeued& d = log.entries[static_cast<std::size_t>(i % kKept)];
        if (d.sequence % cycle == residue && d.dequeuedNs <= beforeNs) return d;
    }
    return std::nullopt;
}

long long DequeuedCount() {
    Log& log = TheLog();
    std::lock_guard lock(log.mutex);
    return log.count;
}

} // namespace glimra::bench

// Ahead of the C library and of a preloaded camera; the request is compared as the kernel
// takes it, in 32 bits.
extern "C" int ioctl(int fd, unsigned long request, ...) {
    using Real = int (*)(int, unsigned long, ...);
    // RTLD_NEXT finds the next ioctl after this one in load order; a plain call would recurse.
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "ioctl"));
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    const int result = real(fd, request, arg);
    if (result == 0 && static_cast<unsigned>(request) == static_cast<unsigned>(VIDIOC_DQBUF) &&
        arg)
        glimra::bench::Note(*static_cast<const v4l2_buffer*>(arg));
    return result;
}
