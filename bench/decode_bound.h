// The least CPU a preview of a Motion JPEG camera can take per shown frame: one decode of the
// camera's frame and one copy of it as 32-bit pixels (what reaches the window), on one thread.
#pragma once

#include <optional>
#include <string>

namespace glimra::bench {

// Reads `frames` packets from the camera at `device` (width x height Motion JPEG at `fps`),
// then times decoding and copying each of them. Seconds per frame; nullopt with `why` set when
// the camera cannot be read or a packet not decoded.
std::optional<double> DecodeCopySeconds(const std::string& device, int width, int height,
                                        int fps, int frames, std::string& why);

} // namespace glimra::bench
