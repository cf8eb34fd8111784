// Capture files that were never finished (the capture killed, or written by an older version
// that left the sizes at zero): what they hold, and finishing them. Internal to platform/vfw.
#pragma once

#include <cstdint>
#include <string>

namespace glimra::vfw {

// Writes to the empty file open on `to` a finished copy of the capture file open on `from`,
// `size` bytes long: every whole chunk of its first movi list (with the pad byte of an odd one
// that was never written), an index of them and the header's counts. Empty on success, else
// what went wrong, `errorId` then taking the error's id.
std::string WriteRepairedCopy(int from, std::int64_t size, int to, int& errorId);

struct FinishedCounts {
    std::int64_t videoChunks = 0; // one per frame slot, empty ones included
    std::int64_t audioBytes = 0;
};

// Finishes in place the capture file open for reading and writing on `fd`, whose bytes end at
// `end`: what follows the last whole chunk (and its pad byte) goes, the index follows the chunks
// and the header takes their sizes and counts. Empty on success, else what went wrong (errno kept).
std::string FinishCaptureFile(int fd, std::int64_t end, FinishedCounts& counts);

// Whether the file open on `fd` is a finished AVI: its first RIFF part complete, with an index.
bool CaptureFileFinished(int fd, std::int64_t size);

} // namespace glimra::vfw
