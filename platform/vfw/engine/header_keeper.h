// Keeps a growing capture file's header up to date on a thread of its own: the data the header
// is to count is synced first, then the header set to count it, so that after a power cut the
// header never counts what is not on the disk, and a slow disk never holds up the capture.
// Internal to platform/vfw.
#pragma once

#include "vfw/engine/avi_header_patch.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace glimra::vfw::engine {

// What the header is to say: every byte before `end` is in the file.
struct HeaderClaim {
    std::int64_t end = 0;
    std::vector<std::int64_t> lengths; // each stream's, as AviHeaderPatch::Apply takes them
};

class HeaderKeeper {
  public:
    // Syncs `fd` and patches through `file`, its writes. `fileMutex` is held by whoever else
    // writes the header's region of the file (the muxer closing a RIFF part), so that a patch
    // never undoes what it wrote.
    HeaderKeeper(int fd, DirectWrites& file, const AviHeaderPatch& patch, std::mutex& fileMutex);
    ~HeaderKeeper(); // as Stop

    // Syncs and patches here and now; false with errno set.
    bool SyncAndPatch(const HeaderClaim& claim);
    // Hands a claim to the thread; one not yet taken is replaced. Never waits on the disk.
    void Post(HeaderClaim claim);
    // The errno of a sync or patch of the thread that failed, else 0.
    int Failure() const { return failure_; }
    // Ends the thread once the claim it works on is done; later claims are dropped.
    void Stop();

  private:
    void Run();

    const int fd_;
    DirectWrites& file_;
    const AviHeaderPatch& patch_;
    std::mutex& fileMutex_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<HeaderClaim> pending_;
    bool stopping_ = false;
    std::atomic<int> failure_{0};
    std::thread thread_;
};

} // namespace glimra::vfw::engine
