// A camera's controls through the V4L2 control ioctls, by the kinds the Source dialog shows.
// Internal to platform/vfw.
#pragma once

#include "vfw/drivers/source_controls.h"

#include <string>
#include <vector>

namespace glimra::vfw {

// The device's integer, boolean, menu and button controls with their current values, in the
// device's order; disabled ones and the kinds the dialog cannot show are left out.
std::vector<SourceControl> ReadV4l2Controls(int device);
// Sets the control named `name` (a button is pressed, whatever `value`); `path` names the
// device in `error`.
bool SetV4l2Control(int device, const std::string& path, const std::string& name, int value,
                    std::string& error);

} // namespace glimra::vfw
