// What keeping the capture file crash-safe costs, seen from outside the capture window: the
// bench program defines fsync, fdatasync and sync_file_range itself (the libraries it links
// statically call these), passes each on to the kernel, and adds up the calls and the CPU and
// wall time the calling threads spent in them.
#pragma once

namespace glimra::bench {

struct SyncCost {
    long long calls = 0;
    double cpuSeconds = 0;  // of the calling threads, inside the calls
    double wallSeconds = 0; // inside the calls
};

SyncCost SyncCostSoFar();

} // namespace glimra::bench
