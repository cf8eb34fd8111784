// Copying the first bytes of one open file into another. Internal to platform/vfw.
#pragma once

#include <cstdint>

namespace glimra::vfw {

// Copies `bytes` from the start of `from` to the position of `to`; false with `err` set.
bool CopyBytes(int from, int to, std::int64_t bytes, int& err);

} // namespace glimra::vfw
