// A capture helper process (crashsafe_capture) and reading a capture file back with FFmpeg.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace glimra::crashsafe {

class HelperCapture {
  public:
    HelperCapture(const std::string& file, const std::string& codec, bool yield);
    ~HelperCapture(); // kills it if it still runs
    // Waits until the file's header counts at least `frames` frame slots; false when the
    // helper ended or the (generous) time ran out first.
    bool WaitForHeaderFrames(std::int64_t frames);
    // Sends `sig` and waits for the end; the exit status as waitpid gives it.
    int Signal(int sig);
    std::string Output() const; // what it printed

  private:
    pid_t pid_ = -1;
    std::string file_, log_;
};

// The frame slots the header of `file` counts (avih dwTotalFrames); -1 when it has none yet.
std::int64_t HeaderFrames(const std::string& file);

struct ReadBack {
    bool opened = false;
    std::string error;
    std::int64_t headerFrames = -1; // the video stream's frame count as the demuxer reports it
    double headerSeconds = 0;       // the duration the demuxer reports
    std::int64_t slots = 0;         // the last frame's slot + 1: what the file holds
    int pictures = 0;               // packets with a picture that decoded
    int undecodable = 0;            // packets with data that did not decode
    bool hasIndex = false;
};
ReadBack ReadCaptureFile(const std::string& file);

} // namespace glimra::crashsafe
