// What capture driver 0 calls itself. Internal to platform/vfw.
#pragma once

namespace glimra::vfw {
inline constexpr const char* kBridgeDriverName = "Glimra video bridge";
inline constexpr const char* kBridgeDriverVersion = "Version: 1.0";
} // namespace glimra::vfw
