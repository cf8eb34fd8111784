/*
 * Reads and sets a camera's controls on a descriptor the caller has opened and keeps. Both
 * directions walk the device's controls with VIDIOC_QUERYCTRL: reading turns those of a showable
 * kind into SourceControl entries, with menu items and the current value filled in, while setting
 * walks until a name matches and then writes. Names are cut the same way in both, so a name that
 * was read finds its control again.
 */
#include "vfw/drivers/source_controls_v4l2.h"

#include <cerrno>
#include <cstring>
#include <linux/videodev2.h>
#include <optional>
#include <sys/ioctl.h>

namespace glimra::vfw {

namespace {

// Integer menus fold into Menu, as they differ only in how an item's text is made; nullopt makes
// the reader pass the control over.
std::optional<ControlKind> KindOf(std::uint32_t type) {
    switch (type) {
    case V4L2_CTRL_TYPE_INTEGER:
        return ControlKind::Integer;
    case V4L2_CTRL_TYPE_BOOLEAN:
        return ControlKind::Boolean;
    case V4L2_CTRL_TYPE_MENU:
    case V4L2_CTRL_TYPE_INTEGER_MENU:
        return ControlKind::Menu;
    case V4L2_CTRL_TYPE_BUTTON:
        return ControlKind::Button;
    default:
        return std::nullopt;
    }
}

std::string NameOf(const v4l2_queryctrl& query) {
    const auto* name = reinterpret_cast<const char*>(query.name);
    // The field is a fixed array, so the length is bounded by its size in case the text fills it
    // without a terminator.
    return std::string(name, strnlen(name, sizeof query.name));
}

// A camera may skip values of its range (QUERYMENU fails for those).
std::vector<std::pair<int, std::string>> MenuItems(int device, const v4l2_queryctrl& query) {
    std::vector<std::pair<int, std::string>> items;
    // The 64-bit counter can step past a maximum of INT_MAX without overflowing, and a negative
    // minimum ends the loop at once, since a menu index is unsigned.
    for (std::int64_t i = query.minimum; i <= query.maximum && i >= 0; ++i) {
        v4l2_querymenu item{};
        item.id = query.id;
        item.index = static_cast<std::uint32_t>(i);
        if (::ioctl(device, VIDIOC_QUERYMENU, &item) != 0) continue;
        if (query.type == V4L2_CTRL_TYPE_INTEGER_MENU) {
            items.emplace_back(int(i), std::to_string(item.value));
        } else {
            const auto* name = reinterpret_cast<const char*>(item.name);
            items.emplace_back(int(i), std::string(name, strnlen(name, sizeof item.name)));
        }
    }
    return items;
}

} // namespace

std::vector<SourceControl> ReadV4l2Controls(int device) {
    std::vector<SourceControl> controls;
    v4l2_queryctrl query{};
    // With this flag the driver answers with the first control whose id is above the given one, so
    // the walk starts at the lowest id.
    query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (::ioctl(device, VIDIOC_QUERYCTRL, &query) == 0) {
        const auto kind = KindOf(query.type);
        if (kind && !(query.flags & V4L2_CTRL_FLAG_DISABLED)) {
            SourceControl c;
            c.name = NameOf(query);
            c.kind = *kind;
            c.minimum = query.minimum;
            c.maximum = query.maximum;
            // A reported step of 0 becomes 1, while 10 stays 10.
            c.step = query.step > 0 ? query.step : 1;
            c.defaultValue = query.default_value;
            c.inactive = query.flags & V4L2_CTRL_FLAG_INACTIVE;
            c.readOnly = query.flags & (V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_GRABBED);
            if (c.kind == ControlKind::Menu) c.items = MenuItems(device, query);
            v4l2_control current{query.id, 0};
            // A button has no value to read; a control that will not be read is left out.
            if ((query.flags & V4L2_CTRL_FLAG_WRITE_ONLY) ||
                ::ioctl(device, VIDIOC_G_CTRL, &current) == 0) {
                // Stays 0 for a write-only control, whose value is not asked for.
                c.value = current.value;
                controls.push_back(std::move(c));
            }
        }
        // The driver has put the found id into the query; without the flag added again, the next
        // call would ask about that same control.
        query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    return controls;
}

bool SetV4l2Control(int device, const std::string& path, const std::string& name, int value,
                    std::string& error) {
    v4l2_queryctrl query{};
    query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (::ioctl(device, VIDIOC_QUERYCTRL, &query) == 0) {
        if (name == NameOf(query)) {
            v4l2_control control{query.id, query.type == V4L2_CTRL_TYPE_BUTTON ? 0 : value};
            if (::ioctl(device, VIDIOC_S_CTRL, &control) != 0) {
                error = "Setting \"" + name + "\" of " + path + " failed: " + std::strerror(errno) +
                        ".";
                return false;
            }
            return true;
        }
        query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    error = path + " has no control \"" + name + "\".";
    return false;
}

} // namespace glimra::vfw
