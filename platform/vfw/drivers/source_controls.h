// The picture controls of the bridge driver's sources (brightness, contrast, ...), for the
// Source dialog; each source kind keeps its own (source_kinds.cpp). Internal to platform/vfw.
#pragma once

#include <string>
#include <vector>

namespace glimra::vfw {

struct SourceControl {
    std::string name;
    int minimum = 0;
    int maximum = 0;
    int value = 0;
    int defaultValue = 0;
};

// A source as the Source dialog chose it.
struct SourceChoice {
    std::string sourceId;
    std::vector<SourceControl> controls; // of the chosen source, with the values set
};

// The source's controls with their current values (none for the screen).
std::vector<SourceControl> SourceControls(const std::string& sourceId);
// Sets one control. A camera takes it at once; the test pattern draws it from the next time
// it is opened (SourceControlsNeedReopen tells which).
bool SetSourceControl(const std::string& sourceId, const std::string& name, int value,
                      std::string& error);
bool SourceControlsNeedReopen(const std::string& sourceId);

} // namespace glimra::vfw
