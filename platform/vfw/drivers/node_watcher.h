// Waits for a device node that went away to exist again, at its own path or as a new video node
// of its folder. Internal to platform/vfw.
//
// inotify on the node's folder wakes at once when a node is made there (udev making it anew in
// /dev); a look at the folder every `pollEvery` covers a node that appears without an event the
// folder's watch sees (a folder that cannot be watched, a node that only answers stat).
#pragma once

#include "vfw/files/unique_fd.h"

#include <chrono>
#include <set>
#include <string>
#include <vector>

namespace glimra::vfw {

class NodeWatcher {
  public:
    NodeWatcher(std::string path, std::chrono::milliseconds pollEvery);

    // True once the node exists; false when `timeout` passed first.
    bool WaitForNode(std::chrono::milliseconds timeout);
    // The nodes that may be the camera come back, its own first: its own node once it exists,
    // and each video node of its folder ("video" and a number) that was not there when the watch
    // began (udev gives a camera plugged in again the first free number). Empty when `timeout`
    // passed first. A node set aside is not named again until it has gone away.
    std::vector<std::string> WaitForCandidates(std::chrono::milliseconds timeout);
    // `node` answered as another camera.
    void SetAside(const std::string& node) { setAside_.insert(node); }
    // Whether the folder's watch is in place (else only the look at the node serves).
    bool Watching() const { return watch_ >= 0; }

  private:
    bool Exists(const std::string& node) const;
    // The folder's video nodes other than the watched one, as paths.
    std::set<std::string> OtherVideoNodes() const;
    std::vector<std::string> Candidates();
    // Waits for a change in the folder or one look's time, at most until `until`; false once
    // `until` has passed.
    bool Pause(std::chrono::steady_clock::time_point until);
    void DrainEvents();

    std::string path_;
    std::string folder_;
    std::chrono::milliseconds pollEvery_;
    UniqueFd inotify_;
    int watch_ = -1;
    std::set<std::string> setAside_; // there when the watch began, or answered as another camera
};

} // namespace glimra::vfw
