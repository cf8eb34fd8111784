// The extension's messages (vfw/capture_ext.h): which they are, and the settings' text as the
// sender passes and takes it.
#pragma once

#include "vfw/vfw.h"

#include <optional>
#include <string>

namespace glimra::vfw {

bool IsExtensionMessage(UINT msg);
// A sender's zero-terminated setting; nullopt for none or one too long.
std::optional<std::string> ReadSetting(LPARAM text);
// `text` into the sender's buffer of `size` characters: TRUE when it all fitted.
LRESULT SettingOut(const std::string& text, WPARAM size, LPARAM buffer);

} // namespace glimra::vfw
