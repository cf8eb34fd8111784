// Where a file name of the capture window's 8-bit text lands on this machine.
// Internal to platform/vfw.
#pragma once

#include <string>

namespace glimra::vfw {

// "C:\dir\x.avi" -> "$GLIMRA_DRIVE_C/dir/x.avi" (C: defaults to $HOME, other drives have no
// default and map onto "/"), backslashes becoming slashes and the case kept; POSIX names as
// they are.
std::string MapFileName(const std::string& name);

} // namespace glimra::vfw
