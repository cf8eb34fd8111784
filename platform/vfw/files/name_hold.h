// Holding a file's name against every other writer of ours, in this process or another, while
// it is checked and written: what stands under the name (nothing yet, a capture, a copy) is not
// replaced behind the holder's back. Internal to platform/vfw.
#pragma once

#include "vfw/files/unique_fd.h"

#include <optional>
#include <string>

namespace glimra::vfw {

// A name with its symbolic links followed: the file a write lands in, and its folder.
struct ResolvedName {
    std::string path;
    std::string folder;
    std::string leaf;
};

// Follows the symbolic links of `path` (a dangling one names the file it would create); nullopt
// with errno set when its folder cannot be found.
std::optional<ResolvedName> ResolveName(const std::string& path);

class NameHold {
  public:
    NameHold() = default;
    // Holds `name` until destroyed; false when another holder has it (errno EAGAIN) or it
    // cannot be held (errno kept).
    bool Take(const ResolvedName& name);
    bool Held() const { return lock_.get() >= 0; }

  private:
    UniqueFd lock_{-1}; // its own open of the names' lock file: the lock goes when it closes
};

} // namespace glimra::vfw
