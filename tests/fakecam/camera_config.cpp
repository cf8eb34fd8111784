/*
 * Builds camera settings from environment variables, read afresh on every call of
 * ConfiguredCameras. ParseCameraConfig applies the comma-separated items from left to right, so a
 * repeated key takes its last value, and then moves size and rate to ones the camera offers. A
 * parse error travels back as text and ends in ReportOnce.
 */
#include "camera_config.h"

#include "modes.h"
#include "real_calls.h"

#include <linux/videodev2.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace fakecam {

namespace {

// Strips spaces and tabs from both ends. A blank string has no first character to keep, so that
// case is tested before the length is computed.
std::string Trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    const auto e = s.find_last_not_of(" \t");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// The set lives as long as the process, so a bad variable that is parsed again on a later call
// stays quiet. The lock also covers the write, which keeps reports from different threads apart.
void ReportOnce(const std::string& message) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard lock(mutex);
    if (!reported.insert(message).second) return;
    const std::string line = "glimra-fakecam: " + message + "\n";
    real::write(2, line.data(), line.size());
}

} // namespace

std::optional<CameraConfig> ParseCameraConfig(int index, const std::string& text, std::string* error) {
    CameraConfig config;
    config.index = index;
    config.text = text;
    config.node = "/dev/video" + std::to_string(index);
    config.fourcc = V4L2_PIX_FMT_YUYV;
    std::size_t pos = 0;
    // The <= lets a trailing comma yield one last blank item, which is skipped; pos then passes
    // the size and ends the loop.
    while (pos <= text.size()) {
        auto comma = text.find(',', pos);
        if (comma == std::string::npos) comma = text.size();
        const std::string item = Trimmed(text.substr(pos, comma - pos));
        pos = comma + 1;
        if (item.empty()) continue;
        const auto eq = item.find('=');
        // Without '=' the count is npos and the whole item becomes the key.
        const std::string key = item.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
        if (key == "node" && !value.empty() && value[0] == '/') {
            config.node = value;
        } else if (key == "returnnode" && !value.empty() && value[0] == '/') {
            config.returnNode = value;
        } else if (key == "format" && (value == "yuyv" || value == "mjpeg")) {
            config.fourcc = value == "yuyv" ? V4L2_PIX_FMT_YUYV : V4L2_PIX_FMT_MJPEG;
        } else if (key == "size" && value.find('x') != std::string::npos) {
            // atoi stops at the 'x': "320x240" gives 320 here and 240 from the character after it.
            // Text that is not a number gives 0 and is refused below.
            const int w = std::atoi(value.c_str());
            const int h = std::atoi(value.c_str() + value.find('x') + 1);
            if (w <= 0 || h <= 0) {
                *error = "size '" + value + "' is not WxH";
                return std::nullopt;
            }
            config.width = w;
            config.height = h;
        } else if (key == "fps" && std::atoi(value.c_str()) > 0) {
            config.fps = std::atoi(value.c_str());
        } else if (key == "card" && !value.empty()) {
            config.card = value;
        } else if ((key == "flash" || key == "latency") && !value.empty() &&
                   value.find_first_not_of("0123456789") == std::string::npos && value.size() <= 7) {
            (key == "flash" ? config.flashMs : config.latencyMs) = std::atoll(value.c_str());
        } else if (key == "fault") {
            if (!config.faults.Add(value, error)) return std::nullopt;
        } else {
            *error = "'" + item + "' is not node=PATH, returnnode=PATH, format=yuyv|mjpeg, size=WxH, fps=N, card=NAME, fault=FAULT, flash=MS or latency=MS";
            return std::nullopt;
        }
    }
    // The initial format is one the camera offers, as after S_FMT and S_PARM.
    const Size size = NearestSize(config.width, config.height);
    config.width = size.width;
    config.height = size.height;
    // The rate comes last because the choice depends on the format and on the size already
    // adjusted.
    config.fps = NearestRate(config.fourcc, size, config.fps);
    return config;
}

std::vector<CameraConfig> ConfiguredCameras() {
    std::vector<CameraConfig> cameras;
    bool any = false;
    for (int i = 0; i < kMaxCameras; ++i) {
        const std::string name = "GLIMRA_FAKECAM_CAMERA" + std::to_string(i);
        const char* value = std::getenv(name.c_str());
        if (!value) continue;
        // Set before parsing, so a malformed variable still counts: if it is the sole one, the
        // list stays empty and the default camera does not step in.
        any = true;
        std::string error;
        auto config = ParseCameraConfig(i, value, &error);
        if (config)
            cameras.push_back(std::move(*config));
        else
            ReportOnce(name + ": " + error);
    }
    if (!any) {
        std::string error;
        cameras.push_back(*ParseCameraConfig(0, "", &error));
    }
    return cameras;
}

} // namespace fakecam
