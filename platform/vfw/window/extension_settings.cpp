/*
 * Recognises the extension's messages by their number range and moves setting texts between the
 * sender's memory and std::string, with a length limit on the way in.
 */
#include "vfw/window/extension_settings.h"

#include "vfw/capture_ext.h"
#include "vfw/window/records.h"

#include <cstring>

namespace glimra::vfw {

namespace {

// A sender's setting of at most this many characters.
constexpr std::size_t kLongestSetting = 4096;

} // namespace

bool IsExtensionMessage(UINT msg) {
    return msg >= WM_CAP_GLIMRA_FIRST && msg <= WM_CAP_GLIMRA_LAST;
}

std::optional<std::string> ReadSetting(LPARAM text) {
    if (!text) return std::nullopt;
    const char* chars = reinterpret_cast<const char*>(text);
    // Looking one character past the limit tells a text that just fits from one too long: 4096
    // characters pass, while 4097 or a missing terminator give nullopt.
    const std::size_t length = strnlen(chars, kLongestSetting + 1);
    if (length > kLongestSetting) return std::nullopt;
    return std::string(chars, length);
}

LRESULT SettingOut(const std::string& text, WPARAM size, LPARAM buffer) {
    if (!buffer || size == 0) return FALSE;
    return CopyTextOut(text, reinterpret_cast<char*>(buffer), size) ? TRUE : FALSE;
}

} // namespace glimra::vfw
