// A strict walk of an AVI file by the RIFF rules, stricter than players are: what the tests
// hold a finished or repaired capture file to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace glimra::crashsafe {

struct RiffWalk {
    std::string problem;            // empty when the file is valid
    std::int64_t indexedVideo = 0;  // idx1 entries of video chunks
};

// Every chunk inside its parent with the pad byte after an odd one, the RIFF parts ('AVI ' then
// 'AVIX') filling the file exactly, the first with hdrl, movi and idx1, and every idx1 entry
// naming a chunk of the movi list by its id and size.
RiffWalk WalkAvi(const std::vector<std::uint8_t>& file);
RiffWalk WalkAviFile(const std::string& path);

} // namespace glimra::crashsafe
