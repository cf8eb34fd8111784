/*
 * Routes the writes of one file either through its ordinary descriptor or, past an aligned offset,
 * through a buffer that is written out in whole blocks with O_DIRECT. Begin opens the direct
 * route, Write fills the buffer, and WriteGathered empties it, dropping the direct route when the
 * file system rejects it or the disk is slow. The buffer always stands for the file range from
 * start_ to start_ + fill_, and both ReadAt and Patch take that range into account. The public
 * calls take the mutex; the private helpers expect it to be held already.
 */
#include "vfw/files/direct_writes.h"

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace glimra::vfw {

namespace {

// Rounds a non-negative offset down to a block boundary: 5000 gives 4096, and 4096 stays.
std::int64_t BlockDown(std::int64_t at) {
    return at / DirectWrites::kBlock * DirectWrites::kBlock;
}

} // namespace

void DirectWrites::AlignedFree::operator()(std::uint8_t* p) const {
    std::free(p);
}

DirectWrites::DirectWrites(int fd, std::chrono::nanoseconds slowWrite)
    : fd_(fd), slowWrite_(slowWrite) {}

DirectWrites::~DirectWrites() {
    if (direct_ >= 0) ::close(direct_);
}

// Members change only after both the open and the allocation succeed, so a failure leaves writing
// on the ordinary route. A second call while direct writing is on keeps the first region.
bool DirectWrites::Begin(std::int64_t from) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (direct_ >= 0) return true;
    // A descriptor of its own: O_DIRECT set on a duplicate would be set on the file's too.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    const int direct = ::open(self.c_str(), O_WRONLY | O_DIRECT | O_CLOEXEC);
    if (direct < 0) return false;
    void* memory = nullptr;
    if (::posix_memalign(&memory, std::size_t(kBlock), std::size_t(kGatherBytes)) != 0) {
        ::close(direct);
        return false;
    }
    buffer_.reset(static_cast<std::uint8_t*>(memory));
    direct_ = direct;
    // Rounded up, so no direct write touches the block holding earlier bytes: 5000 gives 8192,
    // while 4096 stays 4096.
    from_ = BlockDown(from + kBlock - 1);
    start_ = from_;
    fill_ = 0;
    return true;
}

bool DirectWrites::Direct() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return direct_ >= 0;
}

std::int64_t DirectWrites::InFile() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return inFile_;
}

// Repeats pwrite until all of `n` is out, so a short write is continued and not reported. inFile_
// moves with each piece, which keeps it right when a later piece fails.
bool DirectWrites::WriteThrough(int fd, std::int64_t at, const std::uint8_t* data, std::int64_t n) {
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, data, std::size_t(n), off_t(at));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = ENOSPC;
            return false;
        }
        at += w;
        data += w;
        n -= w;
        inFile_ = std::max(inFile_, at);
    }
    return true;
}

// A negative direct_ is the one sign of the ordinary route that the other methods test. The
// gathered bytes are lost here, so callers write them out first.
void DirectWrites::Disable() {
    if (direct_ >= 0) ::close(direct_);
    direct_ = -1;
    buffer_.reset();
    fill_ = 0;
}

// Only whole blocks may go through the O_DIRECT descriptor. With fill_ at 10000, 8192 bytes are
// written directly and 1808 remain; `tail` also puts those 1808 in the file through fd_, yet keeps
// them gathered.
bool DirectWrites::WriteGathered(bool tail) {
    const std::int64_t whole = BlockDown(fill_);
    const auto began = std::chrono::steady_clock::now();
    if (whole > 0 && !WriteThrough(direct_, start_, buffer_.get(), whole)) {
        if (errno != EINVAL) return false;
        // The file system took the descriptor but not the write: everything goes the usual way.
        const bool written = WriteThrough(fd_, start_, buffer_.get(), fill_);
        Disable();
        return written;
    }
    if (whole > 0) {
        const auto took = std::chrono::steady_clock::now() - began;
        if (took > slowWrite_) {
            // The whole blocks are already on their way, so only the remainder is written before
            // the buffer goes, even when `tail` is false.
            const bool written = WriteThrough(fd_, start_ + whole, buffer_.get() + whole, fill_ - whole);
            Disable();
            return written;
        }
        if (took < kQuickWrite) gather_ = std::min(gather_ * 2, kGatherBytes);
    }
    if (tail && fill_ > whole && !WriteThrough(fd_, start_ + whole, buffer_.get() + whole, fill_ - whole))
        return false;
    // The partial block stays gathered: the next direct write covers it whole.
    std::memmove(buffer_.get(), buffer_.get() + whole, std::size_t(fill_ - whole));
    // start_ moves by whole blocks and so stays aligned, as the next direct write requires.
    start_ += whole;
    fill_ -= whole;
    return true;
}

// Expects the buffer to have been written out, since it is overwritten. For `at` 10000, start_
// becomes 8192 and 1808 bytes are read back; without them the next direct write of that block
// would destroy what the file holds before `at`.
bool DirectWrites::Rebase(std::int64_t at) {
    start_ = BlockDown(at);
    fill_ = at - start_;
    std::int64_t got = 0;
    while (got < fill_) {
        const ssize_t r = ::pread(fd_, buffer_.get() + got, std::size_t(fill_ - got), off_t(start_ + got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) break; // past the file's end: what a hole reads as
        got += r;
    }
    std::memset(buffer_.get() + got, 0, std::size_t(fill_ - got));
    return true;
}

bool DirectWrites::WriteVector(std::int64_t at, const iovec* parts, std::size_t count,
                               std::int64_t bytes) {
    // A copy of the parts, cut to `bytes`, because short writes move the pointers and lengths
    // below and the caller's array is const.
    std::vector<iovec> left;
    for (std::size_t i = 0; i < count && bytes > 0; ++i) {
        const std::int64_t n = std::min(bytes, std::int64_t(parts[i].iov_len));
        left.push_back({parts[i].iov_base, std::size_t(n)});
        bytes -= n;
    }
    std::size_t first = 0;
    while (first < left.size()) {
        const int n = int(std::min<std::size_t>(left.size() - first, IOV_MAX));
        const ssize_t w = ::pwritev(fd_, left.data() + first, n, off_t(at));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = ENOSPC;
            return false;
        }
        at += w;
        inFile_ = std::max(inFile_, at);
        // Steps over what was written: with parts of 100 and 200 bytes and w = 150, the first is
        // used up and the second goes on at its byte 50 with 150 left.
        for (std::size_t done = std::size_t(w); done > 0;) {
            iovec& part = left[first];
            const std::size_t take = std::min(done, part.iov_len);
            part.iov_base = static_cast<std::uint8_t*>(part.iov_base) + take;
            part.iov_len -= take;
            done -= take;
            if (part.iov_len == 0) ++first;
        }
        while (first < left.size() && left[first].iov_len == 0) ++first;
    }
    return true;
}

std::int64_t DirectWrites::Write(std::int64_t at, const iovec* parts, std::size_t count) {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::int64_t total = 0;
    for (std::size_t i = 0; i < count; ++i) total += std::int64_t(parts[i].iov_len);
    // What comes before the direct region goes out as it comes, in one call.
    const std::int64_t before = direct_ < 0 ? total : std::clamp(from_ - at, std::int64_t(0), total);
    // With from_ at 8192, a write of 1000 bytes at 8000 sends 192 this way and leaves 808 to be
    // gathered. When direct writing is off, `before` is the whole total and the loop below finds
    // nothing left.
    if (before > 0 && !WriteVector(at, parts, count, before)) return -1;
    std::int64_t skip = before, pos = at;
    for (std::size_t i = 0; i < count; ++i) {
        const auto* data = static_cast<const std::uint8_t*>(parts[i].iov_base);
        std::int64_t left = std::int64_t(parts[i].iov_len);
        const std::int64_t skipped = std::min(skip, left);
        data += skipped;
        left -= skipped;
        skip -= skipped;
        pos += skipped;
        while (left > 0) {
            std::int64_t n = left;
            if (direct_ < 0) {
                if (!WriteThrough(fd_, pos, data, n)) return -1;
            } else {
                // Not where the gathered bytes go on (a field written back, or a jump ahead):
                // they go out, and gathering starts over at `pos`.
                if (pos < start_ || pos > start_ + fill_) {
                    if (!WriteGathered(true)) return -1;
                    // Writing out may have switched direct writing off and freed the buffer, so
                    // the same bytes are tried again by the other branch.
                    if (direct_ < 0) continue;
                    if (!Rebase(pos)) return -1;
                }
                // gather_ is at least one block, so a whole block is there to write and start_
                // advances or the direct route ends; either way the retry makes progress.
                if (pos - start_ >= gather_) {
                    if (!WriteGathered(false)) return -1;
                    continue;
                }
                n = std::min(n, gather_ - (pos - start_));
                std::memcpy(buffer_.get() + (pos - start_), data, std::size_t(n));
                // Overwriting bytes in the middle of the buffer must not shorten it, hence the
                // maximum.
                fill_ = std::max(fill_, pos - start_ + n);
            }
            data += n;
            left -= n;
            pos += n;
        }
    }
    return total;
}

bool DirectWrites::ReadAt(std::int64_t at, void* into, std::size_t n) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    auto* bytes = static_cast<std::uint8_t*>(into);
    std::size_t got = 0;
    int err = EIO; // a file shorter than asked
    while (got < n) {
        const ssize_t r = ::pread(fd_, bytes + got, n - got, off_t(at) + off_t(got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) err = errno;
        if (r <= 0) break;
        got += std::size_t(r);
    }
    // Bytes gathered past the file's end, and any gap before them, are the file's to be.
    if (direct_ >= 0 && at + std::int64_t(n) <= start_ + fill_ && got < n) {
        // The gathered range reaches past everything asked for, so a short read here means only
        // that the file has not grown that far yet. Zeros stand in until the gathered bytes are
        // laid over them.
        std::memset(bytes + got, 0, n - got);
        got = n;
    }
    // The gathered bytes are the newer ones.
    const std::int64_t from = std::max(at, start_), to = std::min(at + std::int64_t(n), start_ + fill_);
    if (direct_ >= 0 && from < to) {
        std::memcpy(bytes + (from - at), buffer_.get() + (from - start_), std::size_t(to - from));
        got = std::max(got, std::size_t(to - at));
    }
    if (got < n) errno = err;
    return got == n;
}

bool DirectWrites::Patch(std::int64_t at, const void* data, std::size_t n) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const std::lock_guard<std::mutex> lock(mutex_);
    // Both places are needed: the file must show the field at once, and the buffer may later be
    // written over the same block with its older bytes.
    if (!WriteThrough(fd_, at, bytes, std::int64_t(n))) return false;
    const std::int64_t from = std::max(at, start_), to = std::min(at + std::int64_t(n), start_ + fill_);
    if (direct_ >= 0 && from < to)
        std::memcpy(buffer_.get() + (from - start_), bytes + (from - at), std::size_t(to - from));
    return true;
}

bool DirectWrites::Flush() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return direct_ < 0 || WriteGathered(true);
}

bool DirectWrites::End() {
    const std::lock_guard<std::mutex> lock(mutex_);
    const bool flushed = direct_ < 0 || WriteGathered(true);
    // Closing the descriptor may change errno, which the caller reads when the flush failed.
    const int saved = errno;
    Disable();
    errno = saved;
    return flushed;
}

} // namespace glimra::vfw
