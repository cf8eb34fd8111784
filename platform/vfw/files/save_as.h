// Copying a capture file away and setting space aside for the next one. Internal to platform/vfw.
#pragma once

#include "vfw/vocabulary/capture_types.h"

#include <cstdint>
#include <string>

namespace glimra::vfw {

// Copies the captured data of `from` to `to` as a complete AVI of its own (a partial copy is
// removed on failure).
bool SaveCaptureAs(const std::string& from, const std::string& to, CaptureError& error);
// Sets `bytes` aside for the capture file at `path` (it is reused by the next capture).
bool PreallocateCaptureFile(const std::string& path, std::uint64_t bytes, CaptureError& error);

} // namespace glimra::vfw
