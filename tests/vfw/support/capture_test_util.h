// Shared pieces of the capture engine's tests: a scratch folder, requests, waiting, checks.
#pragma once

#include "vfw/engine/capture_engine.h"
#include "vfw/support/capture_avi_probe.h"

#include <chrono>
#include <functional>
#include <string>

namespace glimra::vfw::testing {

// A fresh folder, removed with everything in it at the end of the test.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

CaptureRequest SequenceRequest(const std::string& path, int fps, int seconds);
WAVEFORMATEX Pcm(DWORD rate, WORD bits, WORD channels);
// Polls `done` until it holds or the (generous) timeout passes.
bool WaitFor(const std::function<bool()>& done,
             std::chrono::milliseconds timeout = std::chrono::seconds(30));
// The file's frames carry strictly increasing frame numbers and timestamps; numbers missing
// between neighbours are no more than the dropped frames counted. Empty when it holds.
std::string CheckFrameSequence(const AviVideoInfo& video, DWORD dropped);
std::int64_t FileSize(const std::string& path);

} // namespace glimra::vfw::testing
