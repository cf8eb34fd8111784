/*
 * Fills a control event from the control's fixed description and the state passed in. The struct
 * is zeroed first, so fields not assigned here read as zero.
 */
#include "control_events.h"

#include <time.h>

#include <cstring>

namespace fakecam {

v4l2_event ControlEvent(const ControlInfo& info, std::uint32_t flags, std::int32_t value,
                        std::uint32_t changes) {
    v4l2_event e;
    std::memset(&e, 0, sizeof e);
    e.type = V4L2_EVENT_CTRL;
    e.id = info.id;
    e.u.ctrl.changes = changes;
    e.u.ctrl.type = info.type;
    e.u.ctrl.flags = flags;
    // A class control has no value, so the zero stays.
    if (info.type != V4L2_CTRL_TYPE_CTRL_CLASS) e.u.ctrl.value = value;
    e.u.ctrl.minimum = info.minimum;
    e.u.ctrl.maximum = info.maximum;
    e.u.ctrl.step = info.step;
    e.u.ctrl.default_value = info.defaultValue;
    clock_gettime(CLOCK_MONOTONIC, &e.timestamp);
    return e;
}

} // namespace fakecam
