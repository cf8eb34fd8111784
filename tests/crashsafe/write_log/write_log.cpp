// Preloaded into a capture: logs the writes, resizes and syncs of one file (GLIMRA_WRITE_LOG_FILE,
// made before the program starts so that it is known by its inode) to GLIMRA_WRITE_LOG, for the
// crash-state explorer to replay. Every call goes on to the C library as it would.
#include "write_log.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

using glimra::crashsafe::LoggedOp;
using glimra::crashsafe::LogRecord;

namespace {

// RTLD_NEXT looks past this library, which yields the C library's function; a plain lookup by name
// could find the wrapper itself and recurse without end.
template <class F>
F Next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

using WriteFn = ssize_t (*)(int, const void*, size_t);

// State shared by all the wrappers. The constructor sets the descriptor, the file's identity and
// `active`, which stay fixed afterwards; `mutex` guards the write counter and the order of
// records.
struct Log {
    std::mutex mutex;
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    bool active = false;
    std::int64_t writes = 0; // numbered as they complete
    // Put goes through this pointer straight to the C library, bypassing the `write` wrapper
    // below.
    WriteFn write = Next<WriteFn>("write");

    Log() {
        const char* log = std::getenv("GLIMRA_WRITE_LOG");
        const char* file = std::getenv("GLIMRA_WRITE_LOG_FILE");
        struct stat st {};
        // Without both variables and an existing file, `active` stays false and the wrappers only
        // pass calls on.
        if (!log || !file || ::stat(file, &st) != 0) return;
        dev = st.st_dev;
        ino = st.st_ino;
        fd = ::open(log, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
        active = fd >= 0;
    }
    // Matches by device and inode, so a duplicated descriptor or one opened under another name
    // counts too. It needs no lock, since it reads only fields fixed at construction.
    bool Watched(int file) const {
        struct stat st {};
        return active && file != fd && ::fstat(file, &st) == 0 && st.st_dev == dev &&
               st.st_ino == ino;
    }
    void Put(const void* data, std::size_t size) {
        const auto* p = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t n = write(fd, p, size);
            if (n <= 0) std::abort(); // a log with a gap would prove nothing
            p += n;
            size -= std::size_t(n);
        }
    }
    // The caller must hold `mutex`: the counter moves here, and a record and its bytes go out in
    // separate writes that another thread's record must not split.
    void Record(LoggedOp op, std::int64_t offset, std::int64_t length, std::uint32_t flags = 0,
                const iovec* parts = nullptr, int count = 0) {
        LogRecord r{op, flags, op == LoggedOp::Write ? ++writes : 0, offset, length};
        Put(&r, sizeof r);
        std::int64_t left = op == LoggedOp::Write ? length : 0;
        // `length` is what was really written, which may end inside a part: with parts of 100 and
        // 50 bytes and a length of 120, this logs 100 and then 20.
        for (int i = 0; i < count && left > 0; ++i) {
            const std::int64_t n = std::min<std::int64_t>(left, std::int64_t(parts[i].iov_len));
            Put(parts[i].iov_base, std::size_t(n));
            left -= n;
        }
    }
};

// Built on first use, so a wrapper called early in program start still finds it ready. The
// constructor must not call a function wrapped here, as that would re-enter this initialisation.
Log& TheLog() {
    static Log log;
    return log;
}

// Runs `call` and logs its bytes as one write at `offset` (-1: the file position before it).
template <class Call>
ssize_t Logged(int fd, off_t offset, const iovec* parts, int count, Call call) {
    Log& log = TheLog();
    if (!log.Watched(fd)) return call();
    // Held over the call and its record, so that the log's order is the order in which the writes
    // took effect.
    const std::lock_guard<std::mutex> lock(log.mutex);
    // Read before the call, which moves the position.
    const off_t at = offset >= 0 ? offset : ::lseek(fd, 0, SEEK_CUR);
    const ssize_t n = call();
    const int saved = errno;
    // A failed or empty write leaves no record and uses up no number; a short one is logged with
    // the bytes it took.
    if (n > 0) log.Record(LoggedOp::Write, at, n, 0, parts, count);
    errno = saved;
    return n;
}

// The lock is released during the sync so that other threads can go on writing. If 7 writes are
// done when it starts and an eighth lands meanwhile, the record carries 7 in its offset field and
// the eighth still counts as unsynced. A failed sync is not logged, as it promises nothing.
template <class Call>
int LoggedSync(int fd, LoggedOp op, Call call) {
    Log& log = TheLog();
    if (!log.Watched(fd)) return call();
    std::int64_t covered;
    {
        const std::lock_guard<std::mutex> lock(log.mutex);
        covered = log.writes; // what completed before the sync began
    }
    const int r = call();
    const int saved = errno;
    if (r == 0) {
        const std::lock_guard<std::mutex> lock(log.mutex);
        log.Record(op, covered, 0);
    }
    errno = saved;
    return r;
}

template <class Call>
int LoggedSize(int fd, LoggedOp op, std::int64_t offset, std::int64_t length, std::uint32_t flags,
               Call call) {
    Log& log = TheLog();
    if (!log.Watched(fd)) return call();
    // Keeps a size change in its place among the writes; replay would otherwise cut or grow the
    // file at the wrong moment.
    const std::lock_guard<std::mutex> lock(log.mutex);
    const int r = call();
    // Logging makes system calls of its own, which could overwrite the errno the program is about
    // to read.
    const int saved = errno;
    if (r == 0) log.Record(op, offset, length, flags);
    errno = saved;
    return r;
}

} // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t n) {
    static auto real = Next<WriteFn>("write");
    // Wrapped as a single part so that plain and vectored writes share one path; the const_cast is
    // only for the field's type, as the bytes are just read.
    const iovec part{const_cast<void*>(buf), n};
    return Logged(fd, -1, &part, 1, [&] { return real(fd, buf, n); });
}

ssize_t writev(int fd, const iovec* iov, int count) {
    static auto real = Next<ssize_t (*)(int, const iovec*, int)>("writev");
    return Logged(fd, -1, iov, count, [&] { return real(fd, iov, count); });
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
    static auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    const iovec part{const_cast<void*>(buf), n};
    // A negative `at` makes Logged look up the file position, but the real call then fails and
    // nothing is recorded.
    return Logged(fd, at, &part, 1, [&] { return real(fd, buf, n, at); });
}
// Programs built with 64-bit file offsets can bind to this name instead, and without a wrapper of
// its own their writes would be missing from the log.
ssize_t pwrite64(int fd, const void* buf, size_t n, off_t at) {
    static auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
    const iovec part{const_cast<void*>(buf), n};
    return Logged(fd, at, &part, 1, [&] { return real(fd, buf, n, at); });
}

ssize_t pwritev(int fd, const iovec* iov, int count, off_t at) {
    static auto real = Next<ssize_t (*)(int, const iovec*, int, off_t)>("pwritev");
    return Logged(fd, at, iov, count, [&] { return real(fd, iov, count, at); });
}
ssize_t pwritev64(int fd, const iovec* iov, int count, off_t at) {
    static auto real = Next<ssize_t (*)(int, const iovec*, int, off_t)>("pwritev64");
    return Logged(fd, at, iov, count, [&] { return real(fd, iov, count, at); });
}

int fsync(int fd) {
    static auto real = Next<int (*)(int)>("fsync");
    return LoggedSync(fd, LoggedOp::Sync, [&] { return real(fd); });
}

// Logged as the same operation as fsync, so replay treats the writes before either as kept.
int fdatasync(int fd) {
    static auto real = Next<int (*)(int)>("fdatasync");
    return LoggedSync(fd, LoggedOp::Sync, [&] { return real(fd); });
}

int sync_file_range(int fd, off_t at, off_t n, unsigned flags) {
    static auto real = Next<int (*)(int, off_t, off_t, unsigned)>("sync_file_range");
    // Kept apart from Sync, so SyncedBefore does not count it and the writes stay open to loss.
    return LoggedSync(fd, LoggedOp::RangeSync, [&] { return real(fd, at, n, flags); });
}

int ftruncate(int fd, off_t length) {
    static auto real = Next<int (*)(int, off_t)>("ftruncate");
    return LoggedSize(fd, LoggedOp::Resize, 0, length, 0, [&] { return real(fd, length); });
}
int ftruncate64(int fd, off_t length) {
    static auto real = Next<int (*)(int, off_t)>("ftruncate64");
    return LoggedSize(fd, LoggedOp::Resize, 0, length, 0, [&] { return real(fd, length); });
}

int fallocate(int fd, int mode, off_t at, off_t n) {
    static auto real = Next<int (*)(int, int, off_t, off_t)>("fallocate");
    // The mode is logged because replay grows the file only when the keep-size bit is clear.
    return LoggedSize(fd, LoggedOp::Allocate, at, n, std::uint32_t(mode),
                      [&] { return real(fd, mode, at, n); });
}
int fallocate64(int fd, int mode, off_t at, off_t n) {
    static auto real = Next<int (*)(int, int, off_t, off_t)>("fallocate64");
    return LoggedSize(fd, LoggedOp::Allocate, at, n, std::uint32_t(mode),
                      [&] { return real(fd, mode, at, n); });
}

int posix_fallocate(int fd, off_t at, off_t n) {
    static auto real = Next<int (*)(int, off_t, off_t)>("posix_fallocate");
    // This call returns an error number instead of -1, which the test for zero in LoggedSize
    // handles as well.
    return LoggedSize(fd, LoggedOp::Allocate, at, n, 0, [&] { return real(fd, at, n); });
}
int posix_fallocate64(int fd, off_t at, off_t n) {
    static auto real = Next<int (*)(int, off_t, off_t)>("posix_fallocate64");
    return LoggedSize(fd, LoggedOp::Allocate, at, n, 0, [&] { return real(fd, at, n); });
}

int rename(const char* from, const char* to) {
    static auto real = Next<int (*)(const char*, const char*)>("rename");
    Log& log = TheLog();
    struct stat st {};
    // Checked before the rename, because afterwards `from` no longer leads to the file.
    const bool watched = log.active && ::stat(from, &st) == 0 && st.st_dev == log.dev &&
                         st.st_ino == log.ino;
    const int r = real(from, to);
    if (r == 0 && watched) {
        const std::lock_guard<std::mutex> lock(log.mutex);
        log.Record(LoggedOp::Rename, 0, 0);
    }
    return r;
}

} // extern "C"
