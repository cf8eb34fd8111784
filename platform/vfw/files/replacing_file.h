// A file written in place of another: under a temporary name beside it, synced, then renamed
// over it and the folder synced, so that a failure or a kill at any moment leaves under the
// name what was there before (the older file, or nothing). Internal to platform/vfw.
#pragma once

#include "vfw/files/name_hold.h"
#include "vfw/files/unique_fd.h"

#include <memory>
#include <string>

namespace glimra::vfw {

class ReplacingFile {
  public:
    // Ready to write in place of `path`. Null with `why` set, nothing written, when another
    // writer of ours holds the name or a capture holds the file, when it is `guarded` (the
    // window's own capture file) or exists and is no regular file, or when the temporary file
    // cannot be made.
    static std::unique_ptr<ReplacingFile> Begin(const std::string& path,
                                                const std::string& guarded, std::string& why);
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile(); // the temporary file goes unless committed

    int Fd() const { return fd_.get(); }
    // Syncs the written file, gives it the mode of the file it replaces and renames it over
    // it; false with errno set (the destination as it was unless only the folder's sync failed).
    bool Commit();

  private:
    ReplacingFile() = default;

    NameHold hold_;
    ResolvedName target_;
    std::string temporary_;
    UniqueFd fd_{-1};
    bool replaces_ = false;
    mode_t mode_ = 0;
};

// Whether the name a temporary file of a ReplacingFile was given.
bool IsReplacementTemporary(const std::string& leaf);

} // namespace glimra::vfw
