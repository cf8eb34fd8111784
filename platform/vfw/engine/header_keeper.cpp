/*
 * Passes claims to a worker thread through a single slot: Post overwrites pending_, Run takes it
 * out and works with mutex_ released, and Stop clears it and joins. mutex_ guards the slot and
 * stopping_, fileMutex_ the patch.
 */
#include "vfw/engine/header_keeper.h"

#include <cerrno>
#include <unistd.h>

namespace glimra::vfw::engine {

// thread_ is declared last, so Run starts when the other members are already built.
HeaderKeeper::HeaderKeeper(int fd, DirectWrites& file, const AviHeaderPatch& patch,
                           std::mutex& fileMutex)
    : fd_(fd), file_(file), patch_(patch), fileMutex_(fileMutex), thread_([this] { Run(); }) {}

HeaderKeeper::~HeaderKeeper() {
    Stop();
}

bool HeaderKeeper::SyncAndPatch(const HeaderClaim& claim) {
    // sync_file_range would only start the writeback; the claim stands once the data is there.
    if (::fdatasync(fd_) != 0 && errno != EINVAL) return false;
    // Taken after the sync, so a slow disk does not hold up the header's other writer.
    const std::lock_guard<std::mutex> lock(fileMutex_);
    return patch_.Apply(file_, claim.end, claim.lengths);
}

void HeaderKeeper::Post(HeaderClaim claim) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return;
        pending_ = std::move(claim);
    }
    wake_.notify_one();
}

void HeaderKeeper::Stop() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        pending_.reset();
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void HeaderKeeper::Run() {
    for (;;) {
        HeaderClaim claim;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || pending_; });
            if (stopping_) return;
            claim = std::move(*pending_);
            pending_.reset();
        }
        // After a first failure claims are still taken but dropped, which keeps that first errno.
        if (failure_ == 0 && !SyncAndPatch(claim)) failure_ = errno ? errno : EIO;
    }
}

} // namespace glimra::vfw::engine
