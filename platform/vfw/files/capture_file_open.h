// Opening a capture file for writing: never waiting on a FIFO or device, refusing whatever is
// not a regular file, and holding the file against every other capture (in this process or
// another) until the descriptor is closed. Internal to platform/vfw.
#pragma once

#include "vfw/files/unique_fd.h"
#include "vfw/vfw.h"
#include "vfw/vocabulary/capture_types.h"

#include <string>

namespace glimra::vfw {

struct CaptureFileOpen {
    bool truncate = true; // else the file keeps its bytes (and its space set aside)
    int errorId = IDS_CAP_FILE_OPEN_ERROR;
    const char* what = "the capture file";
};

// The file opened for reading and writing, locked; get() < 0 with `error` set, and nothing
// left behind that was not there before. `created` tells whether the file is new.
UniqueFd OpenCaptureFile(const std::string& path, const CaptureFileOpen& how,
                         CaptureError& error, bool* created = nullptr);

} // namespace glimra::vfw
