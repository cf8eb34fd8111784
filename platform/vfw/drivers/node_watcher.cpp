/*
 * Finds a lost device node again by looking at the file system in a loop, with inotify only
 * shortening the wait between looks. Each public wait looks first, then calls Pause, until
 * something is found or the deadline passes. Construction records the video nodes already there,
 * and SetAside adds to the same set, so a caller that refuses a candidate must set it aside before
 * waiting again or it is returned at once.
 */
#include "vfw/drivers/node_watcher.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>

namespace glimra::vfw {

namespace {

// "/dev/video0" gives "/dev", "/video0" gives "/", and a bare name gives the current folder.
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsVideoNodeName(const char* name) {
    // Five matching characters prove that name[5] can be read; "video" with no number after it is
    // refused.
    if (std::strncmp(name, "video", 5) != 0 || !name[5]) return false;
    for (const char* c = name + 5; *c; ++c)
        if (!std::isdigit(static_cast<unsigned char>(*c))) return false;
    return true;
}

} // namespace

NodeWatcher::NodeWatcher(std::string path, std::chrono::milliseconds pollEvery)
    : path_(std::move(path)), folder_(FolderOf(path_)),
      pollEvery_(std::max(pollEvery, std::chrono::milliseconds(1))),
      inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // If either inotify call fails, watch_ stays negative and Pause only sleeps between looks.
    if (inotify_.get() >= 0)
        watch_ = ::inotify_add_watch(inotify_.get(), folder_.c_str(),
                                     IN_CREATE | IN_ATTRIB | IN_MOVED_TO | IN_DELETE);
    // The watched path is never in this first set, so it counts as a candidate as soon as it
    // exists.
    setAside_ = OtherVideoNodes();
}

bool NodeWatcher::Exists(const std::string& node) const {
    struct stat st {};
    return ::stat(node.c_str(), &st) == 0;
}

std::set<std::string> NodeWatcher::OtherVideoNodes() const {
    std::set<std::string> nodes;
    DIR* dir = ::opendir(folder_.c_str());
    if (!dir) return nodes;
    // The root needs its own case: "//video0" would not compare equal to a path_ of "/video0".
    const std::string prefix = folder_ == "/" ? "/" : folder_ + "/";
    while (const dirent* e = ::readdir(dir))
        if (IsVideoNodeName(e->d_name) && prefix + e->d_name != path_)
            nodes.insert(prefix + e->d_name);
    ::closedir(dir);
    return nodes;
}

std::vector<std::string> NodeWatcher::Candidates() {
    std::vector<std::string> found;
    const bool own = Exists(path_);
    if (own && !setAside_.count(path_)) found.push_back(path_);
    // Once its own node is seen missing, an earlier refusal no longer holds.
    if (!own) setAside_.erase(path_);
    const std::set<std::string> others = OtherVideoNodes();
    // A node that went away is worth a try once it is there again.
    std::erase_if(setAside_, [&](const std::string& n) { return n != path_ && !others.count(n); });
    for (const std::string& node : others)
        if (!setAside_.count(node)) found.push_back(node);
    return found;
}

void NodeWatcher::DrainEvents() {
    // The descriptor is non-blocking, so the loop ends when the queue is empty instead of hanging.
    alignas(inotify_event) char events[4096];
    while (::read(inotify_.get(), events, sizeof events) > 0) {
    }
}

bool NodeWatcher::Pause(std::chrono::steady_clock::time_point until) {
    // Rounded up, so 0.4 ms left still waits 1 ms rather than counting as passed.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // With looks every 100 ms, 250 ms left waits 100 and 30 ms left waits 30.
    const int wait = static_cast<int>(std::min(left, pollEvery_).count());
    if (watch_ >= 0) {
        // Any change in the folder is worth a look: the event's name may be a link to it.
        pollfd p{inotify_.get(), POLLIN, 0};
        // Events left unread would make the next poll return immediately and turn the wait into a
        // busy loop.
        if (::poll(&p, 1, wait) > 0) DrainEvents();
    } else {
        ::poll(nullptr, 0, wait);
    }
    return true;
}

bool NodeWatcher::WaitForNode(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Looking before pausing gives a zero timeout one look, and gives the last pause a look
        // after it.
        if (Exists(path_)) return true;
        if (!Pause(until)) return false;
    }
}

std::vector<std::string> NodeWatcher::WaitForCandidates(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (auto found = Candidates(); !found.empty()) return found;
        if (!Pause(until)) return {};
    }
}

} // namespace glimra::vfw
