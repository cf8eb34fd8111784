// The V4L2_EVENT_CTRL event describing a control's current state.
#pragma once

#include "controls.h"

#include <linux/videodev2.h>

namespace fakecam {

v4l2_event ControlEvent(const ControlInfo& info, std::uint32_t flags, std::int32_t value,
                        std::uint32_t changes);

} // namespace fakecam
