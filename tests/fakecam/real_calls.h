// The C library's own entry points, found behind this library's interposed ones. The library
// calls these (or raw system calls) for its own needs: going back through its own entry points
// would take its locks again.
#pragma once

#include <dirent.h>
#include <poll.h>
#include <stdio.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace fakecam::real {

int open(const char* path, int flags, mode_t mode);
int openat(int dirfd, const char* path, int flags, mode_t mode);
int close(int fd);
int ioctl(int fd, unsigned long request, void* arg);
void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset);
int dup(int fd);
int dup2(int fd, int fd2);
int dup3(int fd, int fd2, int flags);
int fcntl(int fd, int cmd, long arg);
ssize_t read(int fd, void* buf, size_t count);
ssize_t write(int fd, const void* buf, size_t count);
int poll(struct pollfd* fds, nfds_t n, int timeout);
int ppoll(struct pollfd* fds, nfds_t n, const struct timespec* timeout, const sigset_t* mask);
DIR* opendir(const char* path);
DIR* fdopendir(int fd);
int closedir(DIR* dir);
struct dirent* readdir(DIR* dir);
struct dirent64* readdir64(DIR* dir);
FILE* fopen(const char* path, const char* mode);
FILE* fopen64(const char* path, const char* mode);
char* realpath(const char* path, char* resolved);
ssize_t readlink(const char* path, char* buf, size_t size);
ssize_t readlinkat(int dirfd, const char* path, char* buf, size_t size);

// Looks a symbol up behind this library; null when the C library lacks it.
void* Next(const char* name);

} // namespace fakecam::real
