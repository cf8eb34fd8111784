// Keeps a growing AVI readable: its header's sizes and counts set, from time to time, to what
// is in the file so far, never to more. Internal to platform/vfw.
#pragma once

#include "vfw/files/avi_layout.h"
#include "vfw/files/direct_writes.h"

#include <cstdint>
#include <vector>

namespace glimra::vfw::engine {

class AviHeaderPatch {
  public:
    explicit AviHeaderPatch(AviLayout layout) : layout_(std::move(layout)) {}

    const AviLayout& Layout() const { return layout_; }
    // Sets each stream's length (in its strh units, in stream order), the open RIFF part's and
    // movi list's sizes up to `end`, and while the first part is open the frame count. Every
    // byte before `end` must be in the file already. False with errno set.
    bool Apply(DirectWrites& file, std::int64_t end, const std::vector<std::int64_t>& lengths) const;

  private:
    AviLayout layout_;
};

} // namespace glimra::vfw::engine
