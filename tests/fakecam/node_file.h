// A real file standing for a camera's node on disk (as udev makes one in /dev), so that a watch
// on its folder sees the camera go and come back. Made by the test; the library only removes it
// at an unplug and makes it again when the node is back.
#pragma once

#include <cstdint>
#include <string>

namespace fakecam {

// Removes the file at `node` if there is one, and makes one at `backNode` (the same node, or the
// one the camera comes back at) at `backAtNs` (monotonic; INT64_MAX: never).
void UnplugNodeFile(const std::string& node, const std::string& backNode, std::int64_t backAtNs);

} // namespace fakecam
