#include "node_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <thread>

namespace fakecam {

// Raw system calls: stat and open of a node path are the library's own answers.
void UnplugNodeFile(const std::string& node, const std::string& backNode, std::int64_t backAtNs) {
    struct stat st {};
    if (syscall(SYS_newfstatat, AT_FDCWD, node.c_str(), &st, 0) != 0) return;
    if (syscall(SYS_unlinkat, AT_FDCWD, node.c_str(), 0) != 0) return;
    if (backAtNs == INT64_MAX) return;
    std::thread([backNode, backAtNs, mode = st.st_mode & 07777] {
        const timespec at{static_cast<time_t>(backAtNs / 1000000000), static_cast<long>(backAtNs % 1000000000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
        }
        const long fd = syscall(SYS_openat, AT_FDCWD, backNode.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, mode);
        if (fd >= 0) syscall(SYS_close, fd);
    }).detach();
}

} // namespace fakecam
