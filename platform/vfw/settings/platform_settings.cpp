/*
 * Each getter names one environment variable and passes it to a shared helper, which copies the
 * value into a string, so callers keep no pointer into the environment.
 */
#include "vfw/settings/platform_settings.h"

#include <cstdlib>

namespace glimra::vfw::settings {

namespace {

std::string Read(const std::string& variable) {
    const char* value = std::getenv(variable.c_str());
    return value ? value : "";
}

} // namespace

std::string VideoSource() {
    return Read("GLIMRA_VIDEO_SOURCE");
}
std::string VideoCodec() {
    return Read("GLIMRA_VIDEO_CODEC");
}
std::string AudioSource() {
    return Read("GLIMRA_AUDIO_SOURCE");
}
std::string TraceFile() {
    return Read("GLIMRA_TRACE");
}
std::string DriveRoot(char letter) {
    // The letter is used as given: 'C' reads GLIMRA_DRIVE_C, while 'c' would read GLIMRA_DRIVE_c.
    return Read(std::string("GLIMRA_DRIVE_") + letter);
}
std::string Home() {
    return Read("HOME");
}
std::string Display() {
    return Read("DISPLAY");
}
std::string RuntimeDir() {
    return Read("XDG_RUNTIME_DIR");
}

} // namespace glimra::vfw::settings
