// The records the preloaded write log (libcrashsafe_write_log) appends for one file: every
// change to its bytes or size and every sync, in the order they completed.
#pragma once

#include <cstdint>

namespace glimra::crashsafe {

enum class LoggedOp : std::uint32_t {
    Write = 1,     // `length` bytes at `offset`, the bytes following the record
    Sync = 2,      // fsync/fdatasync returned: the writes numbered up to `offset` are on disk
    RangeSync = 3, // sync_file_range: writeback started, nothing promised
    Resize = 4,    // ftruncate to `length`
    Allocate = 5,  // fallocate/posix_fallocate of [offset, offset+length); `flags` its mode
    Rename = 6,    // the file was renamed (nothing follows in the log for its bytes)
};

struct LogRecord {
    LoggedOp op;
    std::uint32_t flags;
    std::int64_t number; // a write's own number, counted from 1
    std::int64_t offset;
    std::int64_t length;
};

} // namespace glimra::crashsafe
