/*
 * Lists and sets picture controls by source id: "testpattern" keeps two values in this process,
 * ids starting with "v4l2:" go to the camera's own controls, and other ids have none. Camera calls
 * open the device anew each time, so no descriptor is kept here between calls. The pattern's
 * values reach the picture only as the filter text that PatternControlFilters builds, under the
 * same mutex that guards setting them.
 */
#include "vfw/drivers/source_controls.h"

#include "vfw/files/unique_fd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <mutex>
#include <sys/ioctl.h>
#include <unistd.h>

namespace glimra::vfw {

namespace {

// The test pattern's controls live for the whole process, as a device's would.
std::mutex gPatternMutex;
int gBrightness = 0; // -100 .. 100
int gContrast = 0;   // -100 .. 100

bool IsCamera(const std::string& id) {
    return id.rfind("v4l2:", 0) == 0;
}

} // namespace

std::vector<SourceControl> SourceControls(const std::string& sourceId) {
    std::vector<SourceControl> controls;
    if (sourceId == "testpattern") {
        std::lock_guard lock(gPatternMutex);
        controls.push_back({"Brightness", -100, 100, gBrightness, 0});
        controls.push_back({"Contrast", -100, 100, gContrast, 0});
    } else if (IsCamera(sourceId)) {
        // Dropping the 5 characters of the prefix leaves the device path: "v4l2:/dev/video0"
        // becomes "/dev/video0".
        const UniqueFd device = OpenDevice(sourceId.substr(5));
        if (device.get() < 0) return controls;
        v4l2_queryctrl query{};
        // With this flag the driver answers with the first control whose id is above the given
        // one, here 0, and writes that id into the query. The loop ends when the driver has no
        // further control and the call fails.
        query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
        while (::ioctl(device.get(), VIDIOC_QUERYCTRL, &query) == 0) {
            const bool usable =
                !(query.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY)) &&
                (query.type == V4L2_CTRL_TYPE_INTEGER || query.type == V4L2_CTRL_TYPE_BOOLEAN);
            // A control whose current value cannot be read is left out of the list, but the
            // enumeration goes on.
            v4l2_control current{query.id, 0};
            if (usable && ::ioctl(device.get(), VIDIOC_G_CTRL, &current) == 0)
                controls.push_back({reinterpret_cast<const char*>(query.name), query.minimum,
                                    query.maximum, current.value, query.default_value});
            // The driver returned the plain id; without the flag the next call would ask for the
            // same control again and the loop would not end.
            query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
        }
    }
    return controls;
}

bool SetSourceControl(const std::string& sourceId, const std::string& name, int value,
                      std::string& error) {
    if (sourceId == "testpattern") {
        std::lock_guard lock(gPatternMutex);
        int* control = name == "Brightness" ? &gBrightness
                       : name == "Contrast" ? &gContrast
                                            : nullptr;
        if (!control) {
            error = "The test pattern has no control \"" + name + "\".";
            return false;
        }
        *control = std::max(-100, std::min(100, value));
        return true;
    }
    if (!IsCamera(sourceId)) {
        error = "The source \"" + sourceId + "\" has no picture controls.";
        return false;
    }
    const std::string path = sourceId.substr(5);
    const UniqueFd device = OpenDevice(path);
    if (device.get() < 0) {
        error = "Cannot open " + path + ": " + std::strerror(errno) + ".";
        return false;
    }
    v4l2_queryctrl query{};
    query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (::ioctl(device.get(), VIDIOC_QUERYCTRL, &query) == 0) {
        // V4L2 sets controls by id, so the name is looked up first. The match is exact and the
        // first one wins. The value goes to the driver as given, whereas the test pattern clamps
        // it to -100 .. 100.
        if (name == reinterpret_cast<const char*>(query.name)) {
            v4l2_control control{query.id, value};
            if (::ioctl(device.get(), VIDIOC_S_CTRL, &control) != 0) {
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

bool SourceControlsNeedReopen(const std::string& sourceId) {
    return sourceId == "testpattern";
}

std::string PatternControlFilters() {
    std::lock_guard lock(gPatternMutex);
    // Neutral settings add no filter at all.
    if (gBrightness == 0 && gContrast == 0) return "";
    char filter[96];
    // The leading comma lets the text be appended to a filter chain. Contrast is a factor around
    // 1: brightness -50 and contrast 25 give ",eq=brightness=-0.50:contrast=1.25".
    std::snprintf(filter, sizeof filter, ",eq=brightness=%.2f:contrast=%.2f", gBrightness / 100.0,
                  1.0 + gContrast / 100.0);
    return filter;
}

} // namespace glimra::vfw
