// Control queries and values, with the V4L2 core's rules for rounding, classes and error_idx.
#include "ioctl_call.h"

#include "control_events.h"

#include <cstring>
#include <vector>

namespace fakecam {

namespace {

// Tells which controls alter the frames. The same three are read in RefreshPicture; one added here
// alone would trigger a refresh that does not show it.
bool Picture(std::uint32_t id) {
    return id == V4L2_CID_BRIGHTNESS || id == V4L2_CID_CONTRAST || id == V4L2_CID_SATURATION;
}

// Finds the control a query means: an exact id, or with a "next" flag whatever NextControl picks
// for the id without its flag bits. Null means there is none, and both query requests turn that
// into EINVAL.
const ControlInfo* Query(std::uint32_t id) {
    constexpr std::uint32_t next = V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND;
    // Every control is a plain one: asking for compound ones alone finds none.
    if ((id & next) == V4L2_CTRL_FLAG_NEXT_COMPOUND) return nullptr;
    if (id & next) return NextControl(id & ~next);
    return FindControl(id);
}

// With `operation` held and `state` not: the replayed frames follow a new picture setting.
void RefreshPicture(Device& d) {
    // The settings are copied under the lock, which is then released while FrameCycle::Get runs,
    // so that other users of `state` need not wait for it.
    PictureSettings settings;
    {
        std::lock_guard lock(d.state);
        if (!d.streaming) {
            // No frames are being replayed now; dropping the cycle keeps pictures made with the
            // old setting from being used later.
            d.cycle.reset();
            return;
        }
        settings = {d.fourcc, d.size.width, d.size.height, d.controls.Get(V4L2_CID_BRIGHTNESS),
                    d.controls.Get(V4L2_CID_CONTRAST), d.controls.Get(V4L2_CID_SATURATION)};
    }
    auto cycle = FrameCycle::Get(settings);
    std::lock_guard lock(d.state);
    // If no cycle could be had, the stream goes on with the previous one.
    if (cycle) d.cycle = cycle;
}

// With `state` held: stores a validated value and tells the other handles.
bool Store(Device& d, const ControlInfo& info, std::int32_t value, const FileHandle* by) {
    // A button acts on every write, as the core reports EXECUTE_ON_WRITE controls.
    const bool acts = info.flags & V4L2_CTRL_FLAG_EXECUTE_ON_WRITE;
    // Set runs for buttons too, since it stands first in the condition. When it returns false the
    // write ends here without an event, unless the control acts on every write.
    if (!d.controls.Set(info.id, value) && !acts) return false;
    d.SendEvent(ControlEvent(info, d.controls.Flags(info), value, V4L2_EVENT_CTRL_CH_VALUE), by);
    // The controls it makes inactive or active tell every handle, the changer's too.
    for (const ControlInfo& other : ControlTable())
        if (other.autoControl == info.id)
            d.SendEvent(ControlEvent(other, d.controls.Flags(other), d.controls.Get(other.id),
                                     V4L2_EVENT_CTRL_CH_FLAGS),
                        nullptr);
    d.Changed();
    // The caller is told, instead of the picture being refreshed here, because RefreshPicture
    // locks `state` itself and the caller still holds it.
    return Picture(info.id);
}

// Serves get, set and try in passes over a private copy of the array: look up every id, read or
// validate every value, then store if nothing failed. Returns 0 or an errno value.
int ExtControls(IoctlCall& call) {
    Device& d = *call.device;
    auto& cs = *static_cast<v4l2_ext_controls*>(call.arg);
    const bool get = call.request == VIDIOC_G_EXT_CTRLS;
    const bool set = call.request == VIDIOC_S_EXT_CTRLS;
    // Set before the first check, so that an early return already says that no single control is
    // to blame.
    cs.error_idx = cs.count;
    const std::uint32_t which = cs.which;
    if (which == V4L2_CTRL_WHICH_REQUEST_VAL) return EINVAL;
    if (which == V4L2_CTRL_WHICH_DEF_VAL && !get) return EINVAL;
    // Any other `which` names a control class, and every id in the list must then belong to it.
    const bool classWhich = which != V4L2_CTRL_WHICH_CUR_VAL && which != V4L2_CTRL_WHICH_DEF_VAL;
    // With no controls listed, the call just asks whether the class exists. A class control's id
    // is the class with the lowest bit set, hence the | 1.
    if (cs.count == 0) return classWhich && !FindControl(which | 1) ? EINVAL : 0;
    // Checked before the count sizes the vectors and the copy.
    if (cs.count > V4L2_CID_MAX_CTRLS) return EINVAL;
    std::vector<v4l2_ext_control> controls(cs.count);
    const std::size_t bytes = cs.count * sizeof(v4l2_ext_control);
    // From here on the copy is used, so the ids that were checked are the ids that get stored,
    // even if the caller's array changes meanwhile.
    if (!CopyIn(controls.data(), cs.controls, bytes)) return EFAULT;
    std::vector<const ControlInfo*> infos(cs.count);
    int error = 0;
    std::uint32_t failed = cs.count;
    for (std::uint32_t i = 0; i < cs.count && !error; ++i) {
        const std::uint32_t id = controls[i].id;
        if (classWhich && V4L2_CTRL_ID2WHICH(id) != which) error = EINVAL;
        else if (!(infos[i] = FindControl(id))) error = EINVAL;
        if (error) failed = i;
    }
    bool picture = false;
    {
        std::lock_guard lock(d.state);
        for (std::uint32_t i = 0; i < cs.count && !error; ++i) {
            const ControlInfo& info = *infos[i];
            if (get) {
                if (info.flags & V4L2_CTRL_FLAG_WRITE_ONLY) error = EACCES;
                else controls[i].value = which == V4L2_CTRL_WHICH_DEF_VAL ? info.defaultValue : d.controls.Get(info.id);
                // Skips the update of `failed`, which is reported for a try alone.
                continue;
            }
            if (info.flags & V4L2_CTRL_FLAG_READ_ONLY) error = EACCES;
            else {
                std::int32_t value = controls[i].value;
                // Validate may adjust the value, for example a temperature of 5004 to 5000; the
                // adjusted one goes into the copy and so back to the caller.
                error = Validate(info, &value);
                controls[i].value = value;
            }
            if (error) failed = i;
        }
        // Storing happens under the same lock as the checks, so no other holder of `state` sees
        // half a list applied. The |= calls Store for every control; a short-circuiting || would
        // stop storing after the first picture control.
        if (!error && set)
            for (std::uint32_t i = 0; i < cs.count; ++i)
                picture |= Store(d, *infos[i], controls[i].value, call.fh);
    }
    // Reading fails before any value is read, setting before any is set: error_idx says so.
    cs.error_idx = get || set ? cs.count : failed;
    // Copied back after a failed check as well, so the values ahead of the failing one return as
    // Validate left them.
    if (!CopyOut(cs.controls, controls.data(), bytes)) return EFAULT;
    if (picture) RefreshPicture(d);
    return error;
}

} // namespace

// Answers one control request in place in call.arg and returns 0 or an errno value; ENOTTY means
// the request is not a control one.
int ControlIoctl(IoctlCall& call) {
    Device& d = *call.device;
    switch (call.request) {
    case VIDIOC_QUERYCTRL: {
        auto& q = *static_cast<v4l2_queryctrl*>(call.arg);
        const ControlInfo* info = Query(q.id);
        if (!info) return EINVAL;
        // The lookup has to come before this, as q.id is also the input and is wiped here. The id
        // written back is that of the control found, from which a caller can continue an
        // enumeration.
        std::memset(&q, 0, sizeof q);
        q.id = info->id;
        q.type = info->type;
        // One byte less than the field: strncpy adds no terminator to a name that fills it, and
        // the zeroed last byte supplies one.
        std::strncpy(reinterpret_cast<char*>(q.name), info->name, sizeof q.name - 1);
        q.minimum = info->minimum;
        q.maximum = info->maximum;
        q.step = info->step;
        q.default_value = info->defaultValue;
        std::lock_guard lock(d.state);
        // Computed from the current values, not copied from the table: a control can turn inactive
        // when another one changes.
        q.flags = d.controls.Flags(*info);
        return 0;
    }
    case VIDIOC_QUERY_EXT_CTRL: {
        auto& q = *static_cast<v4l2_query_ext_ctrl*>(call.arg);
        const ControlInfo* info = Query(q.id);
        if (!info) return EINVAL;
        std::memset(&q, 0, sizeof q);
        q.id = info->id;
        q.type = info->type;
        std::strncpy(q.name, info->name, sizeof q.name - 1);
        q.minimum = info->minimum;
        q.maximum = info->maximum;
        q.step = static_cast<std::uint64_t>(info->step);
        q.default_value = info->defaultValue;
        {
            std::lock_guard lock(d.state);
            q.flags = d.controls.Flags(*info);
        }
        q.elem_size = 4;
        q.elems = 1;
        return 0;
    }
    case VIDIOC_QUERYMENU: {
        auto& m = *static_cast<v4l2_querymenu*>(call.arg);
        const ControlInfo* info = FindControl(m.id);
        if (!info || info->type != V4L2_CTRL_TYPE_MENU) return EINVAL;
        // The range is tested before the index reaches the menu array, and widening to 64 bits
        // keeps a huge unsigned index from turning negative. A null entry is an item the menu
        // skips, as index 2 of the exposure menu.
        if (static_cast<std::int64_t>(m.index) < info->minimum || static_cast<std::int64_t>(m.index) > info->maximum ||
            !info->menu[m.index])
            return EINVAL;
        std::memset(m.name, 0, sizeof m.name);
        std::strncpy(reinterpret_cast<char*>(m.name), info->menu[m.index], sizeof m.name - 1);
        m.reserved = 0;
        return 0;
    }
    case VIDIOC_G_CTRL: {
        auto& c = *static_cast<v4l2_control*>(call.arg);
        const ControlInfo* info = FindControl(c.id);
        if (!info) return EINVAL;
        if (info->flags & V4L2_CTRL_FLAG_WRITE_ONLY) return EACCES;
        std::lock_guard lock(d.state);
        c.value = d.controls.Get(c.id);
        return 0;
    }
    case VIDIOC_S_CTRL: {
        auto& c = *static_cast<v4l2_control*>(call.arg);
        const ControlInfo* info = FindControl(c.id);
        if (!info) return EINVAL;
        if (info->flags & V4L2_CTRL_FLAG_READ_ONLY) return EACCES;
        // Adjusts c.value in place, so the caller finds the value really stored: brightness 1000
        // comes back as 64.
        if (const int error = Validate(*info, &c.value)) return error;
        bool picture;
        {
            std::lock_guard lock(d.state);
            // The block ends the lock before RefreshPicture, which takes it again.
            picture = Store(d, *info, c.value, call.fh);
        }
        if (picture) RefreshPicture(d);
        return 0;
    }
    case VIDIOC_G_EXT_CTRLS:
    case VIDIOC_S_EXT_CTRLS:
    case VIDIOC_TRY_EXT_CTRLS:
        return ExtControls(call);
    default:
        return ENOTTY;
    }
}

} // namespace fakecam
