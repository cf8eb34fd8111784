/*
 * Holds the fixed table of camera controls and one camera's current values for them. The table
 * never changes once built; a Controls object keeps only a parallel array of values, so position
 * in the table is the link between the two. Validate turns a requested value into one the control
 * accepts and Set stores what it is given, so a caller runs them in that order. Neither takes a
 * lock.
 */
#include "controls.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>

namespace fakecam {

const std::vector<ControlInfo>& ControlTable() {
    constexpr std::uint32_t classFlags = V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_WRITE_ONLY;
    static const std::vector<ControlInfo> table{
        {V4L2_CID_USER_CLASS, V4L2_CTRL_TYPE_CTRL_CLASS, "User Controls", 0, 0, 0, 0, classFlags, {}},
        {V4L2_CID_BRIGHTNESS, V4L2_CTRL_TYPE_INTEGER, "Brightness", -64, 64, 1, 0, 0, {}},
        {V4L2_CID_CONTRAST, V4L2_CTRL_TYPE_INTEGER, "Contrast", 0, 64, 1, 32, 0, {}},
        {V4L2_CID_SATURATION, V4L2_CTRL_TYPE_INTEGER, "Saturation", 0, 128, 1, 64, 0, {}},
        {V4L2_CID_HUE, V4L2_CTRL_TYPE_INTEGER, "Hue", -40, 40, 1, 0, 0, {}},
        {V4L2_CID_AUTO_WHITE_BALANCE, V4L2_CTRL_TYPE_BOOLEAN, "White Balance, Automatic", 0, 1, 1, 1, 0, {}},
        {V4L2_CID_GAIN, V4L2_CTRL_TYPE_INTEGER, "Gain", 0, 100, 1, 0, 0, {}},
        {V4L2_CID_POWER_LINE_FREQUENCY, V4L2_CTRL_TYPE_MENU, "Power Line Frequency", 0, 2, 1, 1, 0,
         {"Disabled", "50 Hz", "60 Hz"}},
        {V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CTRL_TYPE_INTEGER, "White Balance Temperature", 2800,
         6500, 10, 4600, 0, {}, V4L2_CID_AUTO_WHITE_BALANCE},
        {V4L2_CID_CAMERA_CLASS, V4L2_CTRL_TYPE_CTRL_CLASS, "Camera Controls", 0, 0, 0, 0, classFlags, {}},
        {V4L2_CID_EXPOSURE_AUTO, V4L2_CTRL_TYPE_MENU, "Auto Exposure", 0, 3, 1, 3, 0,
         {nullptr, "Manual Mode", nullptr, "Aperture Priority Mode"}},
        {V4L2_CID_PAN_RESET, V4L2_CTRL_TYPE_BUTTON, "Pan, Reset", 0, 0, 0, 0,
         V4L2_CTRL_FLAG_WRITE_ONLY | V4L2_CTRL_FLAG_EXECUTE_ON_WRITE, {}},
    };
    return table;
}

// The pointer leads into the static table, so it stays valid and is not to be freed; null means
// the id is not offered.
const ControlInfo* FindControl(std::uint32_t id) {
    for (const auto& c : ControlTable())
        if (c.id == id) return &c;
    return nullptr;
}

const ControlInfo* NextControl(std::uint32_t id) {
    // Taking the first larger id as the next one works only while the table stays sorted by id.
    for (const auto& c : ControlTable())
        if (c.id > id) return &c;
    return nullptr;
}

int Validate(const ControlInfo& info, std::int32_t* value) {
    switch (info.type) {
    case V4L2_CTRL_TYPE_INTEGER: {
        std::int64_t v = std::clamp<std::int64_t>(*value, info.minimum, info.maximum);
        // Rounds to the nearest step counted from the minimum: with 2800 and step 10, 4607 becomes
        // 2800 + 1812 / 10 * 10 = 4610. A step of 0 would divide by zero.
        v = info.minimum + (v - info.minimum + info.step / 2) / info.step * info.step;
        *value = static_cast<std::int32_t>(std::min<std::int64_t>(v, info.maximum));
        return 0;
    }
    case V4L2_CTRL_TYPE_BOOLEAN:
        *value = *value != 0;
        return 0;
    case V4L2_CTRL_TYPE_MENU:
        // The range check has to come first because the value indexes the menu. For Auto Exposure
        // 4 gives ERANGE, while 2 is in range but has a null name and gives EINVAL.
        if (*value < info.minimum || *value > info.maximum) return ERANGE;
        if (!info.menu[static_cast<std::size_t>(*value)]) return EINVAL;
        return 0;
    case V4L2_CTRL_TYPE_BUTTON:
        *value = 0;
        return 0;
    default:
        // Class headings end up here, as they hold no value.
        return EACCES;
    }
}

Controls::Controls() {
    for (const auto& c : ControlTable())
        values_.push_back(c.defaultValue);
}

std::int32_t Controls::Get(std::uint32_t id) const {
    const auto& table = ControlTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].id == id) return values_[i];
    // An unknown id reads as 0, just like a control whose value is 0.
    return 0;
}

std::uint32_t Controls::Flags(const ControlInfo& info) const {
    if (info.autoControl && Get(info.autoControl)) return info.flags | V4L2_CTRL_FLAG_INACTIVE;
    return info.flags;
}

bool Controls::Set(std::uint32_t id, std::int32_t value) {
    const auto& table = ControlTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].id == id) {
            const bool changed = values_[i] != value;
            values_[i] = value;
            return changed;
        }
    return false;
}

} // namespace fakecam
