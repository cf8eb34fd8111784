// The picture controls of the bridge driver's sources (brightness, contrast, ...), for the
// Source dialog; each source kind keeps its own (source_kinds.cpp). Internal to platform/vfw.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace glimra::vfw {

// What a control is, as the Source dialog shows it: a slider, a check box, a list, a button.
enum class ControlKind { Integer, Boolean, Menu, Button };

struct SourceControl {
    std::string name;
    int minimum = 0;
    int maximum = 0;
    int value = 0; // 0 for a button
    int defaultValue = 0;
    ControlKind kind = ControlKind::Integer;
    int step = 1;
    std::vector<std::pair<int, std::string>> items; // a menu's, by value, the skipped left out
    bool inactive = false; // applies to nothing now (a temperature under automatic white balance)
    bool readOnly = false;

    // Whether a value of it can be set and put back (no button, nothing read-only).
    bool Settable() const { return kind != ControlKind::Button && !readOnly; }
};

// A source as the Source dialog chose it.
struct SourceChoice {
    std::string sourceId;
    std::vector<SourceControl> controls; // of the chosen source, with the values set
    // The dialog already set a value other than the one it opened with (it sets them as the
    // user changes them): a source that takes them on reopening must reopen.
    bool controlsChanged = false;
};

// The source's controls with their current values (none for the screen).
std::vector<SourceControl> SourceControls(const std::string& sourceId);
// Sets one control. A camera takes it at once; the test pattern draws it from the next time
// it is opened (SourceControlsNeedReopen tells which).
bool SetSourceControl(const std::string& sourceId, const std::string& name, int value,
                      std::string& error);
bool SourceControlsNeedReopen(const std::string& sourceId);

} // namespace glimra::vfw
