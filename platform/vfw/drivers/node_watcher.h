// Waits for a device node that went away to exist again. Internal to platform/vfw.
//
// inotify on the node's folder wakes at once when a node is made there (udev making it anew in
// /dev); a look at the node every `pollEvery` covers a node that appears without an event the
// folder's watch sees (a folder that cannot be watched, a node that only answers stat).
#pragma once

#include "vfw/files/unique_fd.h"

#include <chrono>
#include <string>

namespace glimra::vfw {

class NodeWatcher {
  public:
    NodeWatcher(std::string path, std::chrono::milliseconds pollEvery);

    // True once the node exists; false when `timeout` passed first.
    bool WaitForNode(std::chrono::milliseconds timeout);
    // Whether the folder's watch is in place (else only the look at the node serves).
    bool Watching() const { return watch_ >= 0; }

  private:
    bool Exists() const;
    void DrainEvents();

    std::string path_;
    std::chrono::milliseconds pollEvery_;
    UniqueFd inotify_;
    int watch_ = -1;
};

} // namespace glimra::vfw
