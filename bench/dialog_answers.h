// Answers the capture window's driver dialogs as a user would, through their test hook.
#pragma once

#include "win/winapi.h"

#include <string>

namespace glimra::bench {

// Picks the source `sourceId` ("v4l2:/dev/video1") in the Source dialog and presses OK.
bool ChooseSource(HWND cap, const std::string& sourceId);
// Picks the encoder `encoder` ("mjpeg") in the Compression dialog and presses OK.
bool ChooseCodec(HWND cap, const std::string& encoder);

} // namespace glimra::bench
