#include "vfw/drivers/node_watcher.h"

#include <algorithm>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>

namespace glimra::vfw {

namespace {

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

NodeWatcher::NodeWatcher(std::string path, std::chrono::milliseconds pollEvery)
    : path_(std::move(path)), pollEvery_(std::max(pollEvery, std::chrono::milliseconds(1))),
      inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (inotify_.get() >= 0)
        watch_ = ::inotify_add_watch(inotify_.get(), FolderOf(path_).c_str(),
                                     IN_CREATE | IN_ATTRIB | IN_MOVED_TO);
}

bool NodeWatcher::Exists() const {
    struct stat st {};
    return ::stat(path_.c_str(), &st) == 0;
}

void NodeWatcher::DrainEvents() {
    alignas(inotify_event) char events[4096];
    while (::read(inotify_.get(), events, sizeof events) > 0) {
    }
}

bool NodeWatcher::WaitForNode(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (Exists()) return true;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        const int wait = static_cast<int>(std::min(left, pollEvery_).count());
        if (watch_ >= 0) {
            // Any change in the folder is worth a look: the event's name may be a link to it.
            pollfd p{inotify_.get(), POLLIN, 0};
            if (::poll(&p, 1, wait) > 0) DrainEvents();
        } else {
            ::poll(nullptr, 0, wait);
        }
    }
}

} // namespace glimra::vfw
