// Writing a frame as a standard BMP file. Internal to platform/vfw.
#pragma once

#include "vfw/engine/frame_convert.h"

#include <string>

namespace glimra::vfw {

struct DibError {
    bool opening = false; // the file could not be created (else: writing it failed)
    std::string reason;   // what the system said
};

// Writes BITMAPFILEHEADER, BITMAPINFOHEADER and 24-bit bottom-up rows to `path`. The file is
// written under a temporary name and renamed when complete, so no half-written file remains.
bool WriteDibFile(const std::string& path, const BgrImage& image, DibError& error);

} // namespace glimra::vfw
