// The picture controls of the sources the Source dialog shows: set as the user changes them,
// read back after each change, and put back as they were when the dialog opened. Internal to
// platform/vfw.
#pragma once

#include "vfw/drivers/source_controls.h"

#include <map>
#include <string>
#include <vector>

namespace glimra::vfw {

class LiveControls {
  public:
    // The source's controls now; the first read of a source is what Restore puts back.
    std::vector<SourceControl> Read(const std::string& sourceId);
    // Sets one control (presses a button) and reads them all back into `now`.
    bool Set(const std::string& sourceId, const std::string& name, int value,
             std::vector<SourceControl>& now, std::string& error);
    // Whether a settable control of the source differs from its first read.
    bool Changed(const std::string& sourceId);
    // Puts back the first-read values of every source read but `keep` (empty: of all).
    void Restore(const std::string& keep = {});

  private:
    std::map<std::string, std::vector<SourceControl>> opened_;
};

} // namespace glimra::vfw
