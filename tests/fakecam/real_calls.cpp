/*
 * Gives the library a way to the kernel and the C library that does not pass through its own
 * interposed functions. Descriptor and path calls go straight to system calls, with syscall()
 * turning a kernel error into -1 and errno. The directory, stdio and realpath functions are more
 * than one system call, so FAKECAM_REAL finds the C library's version with dlsym.
 */
#include "real_calls.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace fakecam::real {

// RTLD_NEXT searches the objects after the one making this call, which is how it passes over the
// library's own symbol of the same name.
void* Next(const char* name) {
    return dlsym(RTLD_NEXT, name);
}

namespace {

template <typename F>
F Lookup(const char* name) {
    return reinterpret_cast<F>(Next(name));
}

} // namespace

// The static pointer is looked up on the first call and kept. The function's name doubles as the
// symbol's name, so it has to match the C library's exactly.
#define FAKECAM_REAL(ret, name, params, args)                                   \
    ret name params {                                                           \
        using Fn = ret(*) params;                                               \
        static Fn fn = Lookup<Fn>(#name);                                       \
        return fn args;                                                         \
    }

// System calls directly: these are needed before dlsym can be trusted, and never differ.
int open(const char* path, int flags, mode_t mode) {
    // Some architectures have no plain open call; openat with AT_FDCWD does the same job on them
    // all.
    return static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}
int openat(int dirfd, const char* path, int flags, mode_t mode) {
    return static_cast<int>(syscall(SYS_openat, dirfd, path, flags, mode));
}
int close(int fd) {
    return static_cast<int>(syscall(SYS_close, fd));
}
int ioctl(int fd, unsigned long request, void* arg) {
    return static_cast<int>(syscall(SYS_ioctl, fd, request, arg));
}
void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
    return reinterpret_cast<void*>(syscall(SYS_mmap, addr, length, prot, flags, fd, offset));
}
int dup(int fd) {
    return static_cast<int>(syscall(SYS_dup, fd));
}
int dup2(int fd, int fd2) {
    // dup3 refuses equal descriptors with EINVAL, whereas dup2 returns the descriptor if it is
    // open; F_GETFD tests that and sets EBADF if it is not.
    if (fd == fd2) return static_cast<int>(syscall(SYS_fcntl, fd, F_GETFD)) < 0 ? -1 : fd;
    return static_cast<int>(syscall(SYS_dup3, fd, fd2, 0));
}
int dup3(int fd, int fd2, int flags) {
    return static_cast<int>(syscall(SYS_dup3, fd, fd2, flags));
}
int fcntl(int fd, int cmd, long arg) {
    return static_cast<int>(syscall(SYS_fcntl, fd, cmd, arg));
}
ssize_t read(int fd, void* buf, size_t count) {
    return syscall(SYS_read, fd, buf, count);
}
ssize_t write(int fd, const void* buf, size_t count) {
    return syscall(SYS_write, fd, buf, count);
}
int ppoll(struct pollfd* fds, nfds_t n, const struct timespec* timeout, const sigset_t* mask) {
    // The kernel wants the size of its own signal set, one bit per signal, not that of the larger
    // sigset_t. It may also write the time left into `timeout`, so pass a copy if the value is
    // needed again.
    return static_cast<int>(syscall(SYS_ppoll, fds, n, timeout, mask, _NSIG / 8));
}
int poll(struct pollfd* fds, nfds_t n, int timeout) {
    if (timeout < 0) return real::ppoll(fds, n, nullptr, nullptr);
    // 1500 ms becomes 1 s and 500000000 ns.
    struct timespec ts{timeout / 1000, (timeout % 1000) * 1000000L};
    return real::ppoll(fds, n, &ts, nullptr);
}
ssize_t readlink(const char* path, char* buf, size_t size) {
    return syscall(SYS_readlinkat, AT_FDCWD, path, buf, size);
}
ssize_t readlinkat(int dirfd, const char* path, char* buf, size_t size) {
    return syscall(SYS_readlinkat, dirfd, path, buf, size);
}

FAKECAM_REAL(DIR*, opendir, (const char* path), (path))
FAKECAM_REAL(DIR*, fdopendir, (int fd), (fd))
FAKECAM_REAL(int, closedir, (DIR * dir), (dir))
FAKECAM_REAL(struct dirent*, readdir, (DIR * dir), (dir))
FAKECAM_REAL(struct dirent64*, readdir64, (DIR * dir), (dir))
FAKECAM_REAL(FILE*, fopen, (const char* path, const char* mode), (path, mode))
FAKECAM_REAL(FILE*, fopen64, (const char* path, const char* mode), (path, mode))
FAKECAM_REAL(char*, realpath, (const char* path, char* resolved), (path, resolved))

} // namespace fakecam::real
