// The V4L2 buffers this process dequeued, seen from outside the capture window: the bench
// program itself answers ioctl() ahead of every library of the process (it exports the symbol)
// and passes each call on to the next in line, noting each VIDIOC_DQBUF that succeeds.
#pragma once

#include <cstdint>
#include <optional>

namespace glimra::bench {

struct Dequeued {
    std::uint32_t sequence = 0; // the driver's frame sequence number
    long long stampNs = 0;      // the buffer's timestamp (CLOCK_MONOTONIC), when it was filled
    long long dequeuedNs = 0;   // CLOCK_MONOTONIC when the call returned it
};

// The newest of the last few hundred buffers whose sequence is `residue` modulo `cycle` and
// that was dequeued at or before `beforeNs`.
std::optional<Dequeued> NewestDequeued(std::uint32_t residue, std::uint32_t cycle,
                                       long long beforeNs);
// How many buffers were dequeued so far (0: the camera is read some way this log cannot see).
long long DequeuedCount();

} // namespace glimra::bench
