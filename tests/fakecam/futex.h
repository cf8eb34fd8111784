// Waits on a 32-bit word as the kernel's own sleeping calls do: a signal ends the wait.
#pragma once

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>

namespace fakecam {

// Sleeps while `word` holds `seen`, until woken, a signal, or the absolute CLOCK_MONOTONIC
// `deadline` (null: no deadline). Returns 0 or the errno (EINTR, ETIMEDOUT, EAGAIN).
inline int FutexWait(std::atomic<std::uint32_t>& word, std::uint32_t seen, const timespec* deadline) {
    const long r = syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_BITSET_PRIVATE, seen,
                           deadline, nullptr, FUTEX_BITSET_MATCH_ANY);
    return r == 0 ? 0 : errno;
}

inline void FutexWakeAll(std::atomic<std::uint32_t>& word) {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

} // namespace fakecam
