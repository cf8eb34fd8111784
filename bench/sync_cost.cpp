#include "bench/sync_cost.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>

namespace glimra::bench {

namespace {

std::atomic<long long> calls{0};
std::atomic<long long> cpuNs{0};
std::atomic<long long> wallNs{0};

long long Now(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

// Makes the system call `call` stands for, counted; the result and errno as the C library's.
template <typename Call> long Counted(Call call) {
    const long long cpu = Now(CLOCK_THREAD_CPUTIME_ID);
    const long long wall = Now(CLOCK_MONOTONIC);
    const long result = call();
    const int saved = errno;
    cpuNs += Now(CLOCK_THREAD_CPUTIME_ID) - cpu;
    wallNs += Now(CLOCK_MONOTONIC) - wall;
    ++calls;
    errno = saved;
    return result;
}

} // namespace

SyncCost SyncCostSoFar() {
    return SyncCost{calls.load(), double(cpuNs.load()) / 1e9, double(wallNs.load()) / 1e9};
}

} // namespace glimra::bench

extern "C" int fsync(int fd) {
    return int(glimra::bench::Counted([&] { return syscall(SYS_fsync, fd); }));
}

extern "C" int fdatasync(int fd) {
    return int(glimra::bench::Counted([&] { return syscall(SYS_fdatasync, fd); }));
}

extern "C" int sync_file_range(int fd, off64_t offset, off64_t length, unsigned int flags) {
    return int(glimra::bench::Counted(
        [&] { return syscall(SYS_sync_file_range, fd, offset, length, flags); }));
}
