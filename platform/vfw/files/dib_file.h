// Writing a frame as a standard BMP file. Internal to platform/vfw.
#pragma once

#include "vfw/vocabulary/capture_types.h"

#include <string>

namespace glimra::vfw {

struct DibError {
    bool opening = false; // the file could not be created or was refused (else: writing failed)
    std::string reason;   // why
};

// Writes BITMAPFILEHEADER, BITMAPINFOHEADER and 24-bit bottom-up rows in place of `path`, as a
// ReplacingFile does: a failure leaves what was there. `guarded` (the capture file) is refused.
bool WriteDibFile(const std::string& path, const BgrImage& image, const std::string& guarded,
                  DibError& error);

} // namespace glimra::vfw
