// What a preview of a Motion JPEG camera is measured against, per shown frame: one full decode
// of the camera's frame by FFmpeg's decoder on one thread, and that with one copy of it as
// 32-bit pixels (what reaches the window): the least a preview at the frame's size can take.
#pragma once

#include <optional>
#include <string>

namespace glimra::bench {

struct DecodeBound {
    double decode = 0;     // one full decode, seconds per frame
    double decodeCopy = 0; // one full decode and one copy of it
};

// Reads `frames` packets from the camera at `device` (width x height Motion JPEG at `fps`),
// then times decoding them, and decoding and copying each of them (the least of a few passes
// each). Nullopt with `why` set when the camera cannot be read or a packet not decoded.
std::optional<DecodeBound> DecodeSeconds(const std::string& device, int width, int height,
                                         int fps, int frames, std::string& why);

} // namespace glimra::bench
