// The C library entry points this library answers in place of the kernel for fake camera
// nodes and their descriptors. Every other call goes straight on, untouched.
#include "dead_calls.h"
#include "ioctl_dispatch.h"
#include "listing.h"
#include "readiness.h"
#include "real_calls.h"
#include "registry.h"

#include <fcntl.h>
#include <linux/stat.h>
#include <stdarg.h>
#include <sys/mman.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

using namespace fakecam;

namespace {

// Open flags that carry a mode argument.
bool TakesMode(int flags) {
    // O_TMPFILE contains the O_DIRECTORY bit, so the whole mask is compared; a test for any shared
    // bit would take a plain folder open for one with a mode and read an argument that was not
    // passed.
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
}

// A memfd holding `text`, for a sysfs file opened with open().
int TextFile(const std::string& text) {
    const int fd = static_cast<int>(syscall(SYS_memfd_create, "glimra-fakecam-sysfs", MFD_CLOEXEC));
    if (fd < 0) return -1;
    real::write(fd, text.data(), text.size());
    // The write left the offset at the end of the text, where the first read would find nothing.
    lseek(fd, 0, SEEK_SET);
    return fd;
}

// Compares text alone: trailing slashes are dropped, so "/dev/" matches the folder of /dev/video0,
// but a relative path is turned away and links are not followed. The nodes compared are those
// PresentCameras gives.
bool ParentOfNode(const char* path) {
    if (!path || path[0] != '/') return false;
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    for (const auto& c : PresentCameras()) {
        // For a node such as /cam0 the slash is at 0 and the substring would be empty, so the root
        // is named outright.
        const auto slash = c.node.rfind('/');
        if ((slash == 0 ? std::string("/") : c.node.substr(0, slash)) == folder) return true;
    }
    return false;
}

// A relative path goes to the kernel with dirfd; an absolute one is tried as a camera node, then
// as a sysfs text. A configured node whose camera is away ends in ENOENT here rather than falling
// through to whatever lies at that path.
int OpenAt(int dirfd, const char* path, int flags, mode_t mode) {
    if (path && path[0] == '/') {
        if (auto config = CameraAt(path)) {
            if (!PresentAt(*config, path)) {
                errno = ENOENT;
                return -1;
            }
            return OpenCamera(*config, flags);
        }
        if (auto text = SysfsUevent(path)) return TextFile(*text);
    }
    const int fd = real::openat(dirfd, path, flags, mode);
    // Remembered by number so that a later fdopendir on this descriptor can find the folder's name
    // through FolderOf.
    if (fd >= 0 && (flags & O_DIRECTORY) && ParentOfNode(path)) WatchFolderDescriptor(fd, path);
    return fd;
}

FILE* OpenStream(const char* path, const char* mode, FILE* (*next)(const char*, const char*)) {
    if (auto text = SysfsUevent(path)) {
        // A stream on a real descriptor: libstdc++'s file streams read its descriptor.
        const int fd = TextFile(*text);
        // The stream is opened for reading whatever mode was asked. Once fdopen succeeds, fclose
        // closes fd; if it fails, fd is still ours to close.
        FILE* f = fd < 0 ? nullptr : fdopen(fd, "r");
        if (!f && fd >= 0) real::close(fd);
        return f;
    }
    if (auto config = CameraAt(path)) {
        (void)config;
        errno = ENOTSUP;
        return nullptr;
    }
    return next(path, mode);
}

// 0 or -1 with errno for a fake node; 1 when `path` is none.
int StatPath(const char* path, struct stat* st) {
    bool absent = false;
    if (!StatNode(path, st, &absent)) return 1;
    if (absent) {
        errno = ENOENT;
        return -1;
    }
    return 0;
}

} // namespace

extern "C" {

// The mode is read just when the flags promise one, as fetching an argument that was not passed is
// undefined. open64, openat and openat64 repeat this because a variadic list cannot be forwarded
// to another variadic function.
int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (TakesMode(flags)) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, mode_t);
        va_end(ap);
    }
    return OpenAt(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (TakesMode(flags)) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, mode_t);
        va_end(ap);
    }
    return OpenAt(AT_FDCWD, path, flags, mode);
}

// The _2 names are what glibc's fortified headers call for an open without a mode, hence the 0.
int __open_2(const char* path, int flags) {
    return OpenAt(AT_FDCWD, path, flags, 0);
}

int __open64_2(const char* path, int flags) {
    return OpenAt(AT_FDCWD, path, flags, 0);
}

int openat(int dirfd, const char* path, int flags, ...) {
    mode_t mode = 0;
    if (TakesMode(flags)) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, mode_t);
        va_end(ap);
    }
    return OpenAt(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    mode_t mode = 0;
    if (TakesMode(flags)) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, mode_t);
        va_end(ap);
    }
    return OpenAt(dirfd, path, flags, mode);
}

int __openat_2(int dirfd, const char* path, int flags) {
    return OpenAt(dirfd, path, flags, 0);
}

int __openat64_2(int dirfd, const char* path, int flags) {
    return OpenAt(dirfd, path, flags, 0);
}

// Both records go before the real close. Once the kernel frees the number another thread can be
// given it, and forgetting afterwards could wipe out the new owner's entry.
int close(int fd) {
    ForgetDescriptor(fd);
    ForgetFolderDescriptor(fd);
    return real::close(fd);
}

int ioctl(int fd, unsigned long request, ...) {
    va_list ap;
    va_start(ap, request);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    if (FileHandle* fh = HandleOf(fd)) return Ioctl(fh, fd, request, arg);
    return real::ioctl(fd, request, arg);
}

void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
    FileHandle* fh = HandleOf(fd);
    if (!fh) return real::mmap(addr, length, prot, flags, fd, offset);
    Device& d = *fh->device;
    std::lock_guard lock(d.state);
    if (d.Dead(fh)) {
        NoteGoneAnswer(*fh, "mmap");
        errno = ENODEV;
        return MAP_FAILED;
    }
    // As videobuf2: a shared, readable mapping of one whole buffer or less, at its offset.
    for (const auto& b : d.buffers) {
        // The offset picks the buffer and must equal its start: a buffer of 614400 bytes takes a
        // length of 4096 or 614400, while 614401, or an offset inside the buffer, ends in EINVAL.
        if (b.offset != static_cast<std::uint64_t>(offset)) continue;
        if (length == 0 || length > b.length || !(flags & MAP_SHARED) || !(prot & PROT_READ)) break;
        // The buffers lie in the device's memfd at the same offsets, so that descriptor takes the
        // place of the caller's.
        return real::mmap(addr, length, prot, flags, d.memfd, offset);
    }
    errno = EINVAL;
    return MAP_FAILED;
}

void* mmap64(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
    return mmap(addr, length, prot, flags, fd, offset);
}

// The copy is a new number for the same open file, so it is tied to the same handle; without this,
// calls on the copy would pass for ordinary ones.
int dup(int fd) {
    const int copy = real::dup(fd);
    if (copy >= 0) AdoptDescriptor(fd, copy);
    return copy;
}

int dup2(int fd, int fd2) {
    // dup2 closes fd2 without going through close(), so its record is dropped here. That holds
    // just when fd is open: with a bad fd the call fails and leaves fd2 as it was, and with equal
    // numbers nothing is closed.
    if (fd != fd2 && real::fcntl(fd, F_GETFD, 0) >= 0) ForgetDescriptor(fd2);
    const int copy = real::dup2(fd, fd2);
    if (copy >= 0 && fd != fd2) AdoptDescriptor(fd, copy);
    return copy;
}

int dup3(int fd, int fd2, int flags) {
    if (fd != fd2 && real::fcntl(fd, F_GETFD, 0) >= 0) ForgetDescriptor(fd2);
    const int copy = real::dup3(fd, fd2, flags);
    // No test for equal numbers as in dup2: dup3 refuses them with EINVAL, so `copy` is -1.
    if (copy >= 0) AdoptDescriptor(fd, copy);
    return copy;
}

int fcntl(int fd, int cmd, ...) {
    va_list ap;
    va_start(ap, cmd);
    const long arg = va_arg(ap, long);
    va_end(ap);
    const int r = real::fcntl(fd, cmd, arg);
    if (r >= 0 && (cmd == F_DUPFD || cmd == F_DUPFD_CLOEXEC)) AdoptDescriptor(fd, r);
    return r;
}

int fcntl64(int fd, int cmd, ...) {
    va_list ap;
    va_start(ap, cmd);
    const long arg = va_arg(ap, long);
    va_end(ap);
    return fcntl(fd, cmd, arg);
}

ssize_t read(int fd, void* buf, size_t count) {
    if (FileHandle* fh = HandleOf(fd)) {
        // No read() I/O, as a capture device without V4L2_CAP_READWRITE.
        std::lock_guard lock(fh->device->state);
        const bool dead = fh->device->Dead(fh);
        if (dead) NoteGoneAnswer(*fh, "read");
        errno = dead ? ENODEV : EINVAL;
        return -1;
    }
    return real::read(fd, buf, count);
}

int poll(struct pollfd* fds, nfds_t n, int timeout) {
    bool ours = false;
    for (nfds_t i = 0; i < n && !ours; ++i)
        ours = HandleOf(fds[i].fd) != nullptr;
    if (!ours) return real::poll(fds, n, timeout);
    // 2500 ms becomes 2 s and 500000000 ns. A negative timeout means no limit and is passed as
    // null, so ts is then unused.
    timespec ts{timeout / 1000, (timeout % 1000) * 1000000L};
    return Poll(fds, n, timeout < 0 ? nullptr : &ts, nullptr);
}

int ppoll(struct pollfd* fds, nfds_t n, const struct timespec* timeout, const sigset_t* mask) {
    bool ours = false;
    for (nfds_t i = 0; i < n && !ours; ++i)
        ours = HandleOf(fds[i].fd) != nullptr;
    if (!ours) {
        // Linux can write the time left into the timeout, so the caller's const one is not lent
        // out.
        timespec copy{};
        if (timeout) copy = *timeout;
        return real::ppoll(fds, n, timeout ? &copy : nullptr, mask);
    }
    return Poll(fds, n, timeout, mask);
}

int select(int n, fd_set* r, fd_set* w, fd_set* e, struct timeval* timeout) {
    if (!AnyOurs(n, r, w, e)) return static_cast<int>(syscall(SYS_select, n, r, w, e, timeout));
    timespec ts{};
    if (timeout) ts = {timeout->tv_sec, timeout->tv_usec * 1000L};
    const int result = Select(n, r, w, e, timeout ? &ts : nullptr, nullptr);
    // Zeroed whatever the result, so a caller that loops has to set the timeout again before each
    // call.
    if (timeout) *timeout = {0, 0};
    return result;
}

int pselect(int n, fd_set* r, fd_set* w, fd_set* e, const struct timespec* timeout, const sigset_t* mask) {
    if (!AnyOurs(n, r, w, e)) {
        using Fn = int (*)(int, fd_set*, fd_set*, fd_set*, const struct timespec*, const sigset_t*);
        static Fn next = reinterpret_cast<Fn>(real::Next("pselect"));
        return next(n, r, w, e, timeout, mask);
    }
    return Select(n, r, w, e, timeout, mask);
}

int stat(const char* path, struct stat* st) {
    if (const int r = StatPath(path, st); r <= 0) return r;
    return static_cast<int>(syscall(SYS_newfstatat, AT_FDCWD, path, st, 0));
}

// The cast relies on stat and stat64 having one layout, as on 64-bit Linux; the other stat64 forms
// below do the same.
int stat64(const char* path, struct stat64* st) {
    return stat(path, reinterpret_cast<struct stat*>(st));
}

int lstat(const char* path, struct stat* st) {
    if (const int r = StatPath(path, st); r <= 0) return r;
    return static_cast<int>(syscall(SYS_newfstatat, AT_FDCWD, path, st, AT_SYMLINK_NOFOLLOW));
}

int lstat64(const char* path, struct stat64* st) {
    return lstat(path, reinterpret_cast<struct stat*>(st));
}

int fstat(int fd, struct stat* st) {
    if (HandleOf(fd)) {
        StatHandle(fd, st);
        return 0;
    }
    return static_cast<int>(syscall(SYS_fstat, fd, st));
}

int fstat64(int fd, struct stat64* st) {
    return fstat(fd, reinterpret_cast<struct stat*>(st));
}

int fstatat(int dirfd, const char* path, struct stat* st, int flags) {
    // An empty path with AT_EMPTY_PATH means dirfd itself, which may be a fake camera.
    if ((flags & AT_EMPTY_PATH) && !*path && HandleOf(dirfd)) return fstat(dirfd, st);
    if (path && path[0] == '/')
        if (const int r = StatPath(path, st); r <= 0) return r;
    return static_cast<int>(syscall(SYS_newfstatat, dirfd, path, st, flags));
}

int fstatat64(int dirfd, const char* path, struct stat64* st, int flags) {
    return fstatat(dirfd, path, reinterpret_cast<struct stat*>(st), flags);
}

int statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* stx) {
    struct stat st{};
    bool node = false;
    if ((flags & AT_EMPTY_PATH) && !*path && HandleOf(dirfd)) {
        StatHandle(dirfd, &st);
        node = true;
    } else if (path[0] == '/') {
        const int r = StatPath(path, &st);
        if (r < 0) return r;
        node = r == 0;
    }
    if (!node) return static_cast<int>(syscall(SYS_statx, dirfd, path, flags, mask, stx));
    // Fields not set below, the times among them, read as zero. The mask reports the basic fields
    // whatever the caller asked for.
    std::memset(stx, 0, sizeof *stx);
    stx->stx_mask = STATX_BASIC_STATS;
    stx->stx_mode = static_cast<__u16>(st.st_mode);
    stx->stx_nlink = 1;
    stx->stx_gid = st.st_gid;
    stx->stx_ino = st.st_ino;
    stx->stx_blksize = 4096;
    stx->stx_rdev_major = major(st.st_rdev);
    stx->stx_rdev_minor = minor(st.st_rdev);
    return 0;
}

int access(const char* path, int mode) {
    struct stat st{};
    // A present node grants any mode, as `mode` is not looked at; an absent one gives ENOENT.
    if (const int r = StatPath(path, &st); r <= 0) return r;
    return static_cast<int>(syscall(SYS_faccessat, AT_FDCWD, path, mode));
}

char* realpath(const char* path, char* resolved) {
    if (auto config = CameraAt(path)) {
        if (!PresentAt(*config, path)) {
            errno = ENOENT;
            return nullptr;
        }
        // A node's path counts as its own resolved form. With no buffer the caller gets a copy to
        // free; otherwise its buffer must be PATH_MAX long, since strncpy fills the rest with
        // zeros.
        if (!resolved) return strdup(path);
        std::strncpy(resolved, path, PATH_MAX - 1);
        resolved[PATH_MAX - 1] = 0;
        return resolved;
    }
    return real::realpath(path, resolved);
}

ssize_t readlink(const char* path, char* buf, size_t size) {
    if (CameraAt(path)) {
        errno = EINVAL;
        return -1;
    }
    return real::readlink(path, buf, size);
}

DIR* opendir(const char* path) {
    DIR* dir = real::opendir(path);
    if (dir && ParentOfNode(path)) WatchDirectory(dir, path);
    return dir;
}

DIR* fdopendir(int fd) {
    DIR* dir = real::fdopendir(fd);
    if (dir)
        if (auto folder = FolderOf(fd)) WatchDirectory(dir, folder->c_str());
    return dir;
}

int closedir(DIR* dir) {
    // Before the real call, as the freed DIR's address can be given to the next opendir.
    ForgetDirectory(dir);
    return real::closedir(dir);
}

struct dirent* readdir(DIR* dir) {
    // Real entries come first and their names are noted; when they run out ExtraEntry is asked, so
    // by then the names already listed are known. readdir64 keeps the same order.
    if (struct dirent* e = real::readdir(dir)) {
        SawEntry(dir, e->d_name);
        return e;
    }
    return ExtraEntry(dir);
}

struct dirent64* readdir64(DIR* dir) {
    if (struct dirent64* e = real::readdir64(dir)) {
        SawEntry(dir, e->d_name);
        return e;
    }
    return ExtraEntry64(dir);
}

FILE* fopen(const char* path, const char* mode) {
    return OpenStream(path, mode, real::fopen);
}

FILE* fopen64(const char* path, const char* mode) {
    return OpenStream(path, mode, real::fopen64);
}

} // extern "C"
