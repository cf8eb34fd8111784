// The camera's controls, with the ranges, steps and defaults a UVC webcam reports.
#pragma once

#include <cstdint>
#include <vector>

namespace fakecam {

struct ControlInfo {
    std::uint32_t id;
    std::uint32_t type; // enum v4l2_ctrl_type
    const char* name;
    std::int32_t minimum;
    std::int32_t maximum;
    std::int32_t step;
    std::int32_t defaultValue;
    std::uint32_t flags;
    std::vector<const char*> menu; // by value; null for a value the camera skips
    std::uint32_t autoControl = 0;  // inactive while this control is on (white balance)
};

// Sorted by id, the class controls first in their class.
const std::vector<ControlInfo>& ControlTable();
const ControlInfo* FindControl(std::uint32_t id);
// The first control with an id above `id`.
const ControlInfo* NextControl(std::uint32_t id);
// Checks and rounds a value as the V4L2 core does: integers clamped to the range and its steps,
// booleans made 0 or 1, menus must name an offered item, buttons take any value. 0 or a
// positive errno.
int Validate(const ControlInfo& info, std::int32_t* value);

// Current values of one camera.
class Controls {
public:
    Controls();
    std::int32_t Get(std::uint32_t id) const;
    // The table's flags with INACTIVE while the control's automatic counterpart is on.
    std::uint32_t Flags(const ControlInfo& info) const;
    // True when the value changed.
    bool Set(std::uint32_t id, std::int32_t value);

private:
    std::vector<std::int32_t> values_; // by position in ControlTable()
};

} // namespace fakecam
