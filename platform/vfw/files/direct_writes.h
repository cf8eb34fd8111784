// The writes of a growing file whose body goes to the disk past the page cache: from a given
// offset on, bytes are gathered in memory and written in large, block-aligned writes through a
// second descriptor of the same file opened with O_DIRECT. The page cache would copy each byte
// once more and leave its writeback to the next sync; here the one copy is into the gathering
// buffer and a sync has only the file's metadata left to do.
//
// What is gathered is in the file once Flush returns: the whole blocks written directly, the
// last, partial one through the file's own descriptor (so the file's size is exact). Bytes
// before the direct region, and every byte where the file system refuses O_DIRECT, go through
// the file's own descriptor as they come.
//
// Thread safety: every member may be called from any thread; one mutex orders them. The
// capture's thread writes and flushes; the header's thread patches fields (Patch), which
// lands in the gathered bytes too when it falls among them, so a later direct write never
// undoes it. Internal to platform/vfw.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <sys/uio.h>

namespace glimra::vfw {

class DirectWrites {
  public:
    // A direct write waits for the disk, on the capture's thread, and the camera's queued
    // buffers cover at least 100 ms of that at 30 fps. So the writes are sized to the disk: gathering starts at
    // kFirstGather and doubles after each write that took less than kQuickWrite, up to
    // kGatherBytes; and one write that takes longer than `slowWrite` (a disk that stalls, or
    // one slower than the capture) sends every later byte through the page cache, which takes
    // such stalls without holding up the capture.
    static constexpr std::int64_t kFirstGather = 256 << 10;
    static constexpr std::chrono::milliseconds kQuickWrite{10};
    static constexpr std::chrono::milliseconds kSlowWrite{50};

    // Writes through `fd`, which stays the caller's.
    explicit DirectWrites(int fd, std::chrono::nanoseconds slowWrite = kSlowWrite);
    ~DirectWrites(); // what is gathered and not flushed is dropped: Flush first
    DirectWrites(const DirectWrites&) = delete;
    DirectWrites& operator=(const DirectWrites&) = delete;

    // Bytes from `from` (rounded up to a block) on are gathered and written directly, when the
    // file system allows it; false, changing nothing, when it does not.
    bool Begin(std::int64_t from);
    bool Direct() const;

    // Writes `parts` at `at`; the byte count, or -1 with errno set (ENOSPC for a file that
    // takes no more). A failed write leaves the file as far as it came (InFile).
    std::int64_t Write(std::int64_t at, const iovec* parts, std::size_t count);
    // Reads `n` bytes at `at` as the file will hold them, gathered bytes included; false with
    // errno set, or when the file is shorter.
    bool ReadAt(std::int64_t at, void* into, std::size_t n) const;
    // Writes a few bytes (a header's field) at `at`, in the file now and among the gathered
    // bytes; false with errno set.
    bool Patch(std::int64_t at, const void* data, std::size_t n);
    // Writes every gathered byte; false with errno set.
    bool Flush();
    // Flushes, then writes every later byte through the file's own descriptor (as a slow
    // write does by itself).
    bool End();
    // One past the furthest byte a write has put in the file.
    std::int64_t InFile() const;

    static constexpr std::int64_t kBlock = 4096;
    // The most gathered before it is written; a capture flushes at every header patch (twice a
    // second) anyway. 8 MiB is a quarter second of 1080p YUYV at 30 fps: large writes cost the
    // least per byte, and the buffer is touched only as far as it fills.
    static constexpr std::int64_t kGatherBytes = 8 << 20;

  private:
    struct AlignedFree {
        void operator()(std::uint8_t* p) const;
    };
    bool WriteThrough(int fd, std::int64_t at, const std::uint8_t* data, std::int64_t n);
    // The first `bytes` of `parts` at `at` through the file's descriptor, in as few calls as
    // the system takes.
    bool WriteVector(std::int64_t at, const iovec* parts, std::size_t count, std::int64_t bytes);
    // Writes the gathered whole blocks directly, and with `tail` the partial block after them
    // through the file's descriptor; the partial block stays gathered.
    bool WriteGathered(bool tail);
    // Starts the gathered bytes at `at`, with the bytes of its block before it read back.
    bool Rebase(std::int64_t at);
    void Disable();

    const int fd_;
    const std::chrono::nanoseconds slowWrite_;
    int direct_ = -1; // the second descriptor, O_DIRECT
    std::int64_t gather_ = kFirstGather; // what is gathered before it is written, for now
    std::int64_t from_ = 0;                         // the first byte written directly
    std::unique_ptr<std::uint8_t, AlignedFree> buffer_; // kGatherBytes, block-aligned
    std::int64_t start_ = 0; // the file offset of buffer_[0], a block boundary
    std::int64_t fill_ = 0;  // bytes gathered from start_
    std::int64_t inFile_ = 0;
    mutable std::mutex mutex_;
};

} // namespace glimra::vfw
