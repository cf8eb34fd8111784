// Which paths are fake camera nodes, the devices behind them, and which descriptors are ours.
#pragma once

#include "camera_config.h"
#include "device.h"

#include <optional>
#include <string>

namespace fakecam {

// The camera configured at `path` now (its node or the one it returns at), or nullopt. Cheap
// for any other path.
std::optional<CameraConfig> CameraAt(const char* path);
// Where a configured camera answers now: its node, or the node it came back at after an
// unplug; empty while it is away.
std::string NodeOf(const CameraConfig& config);
bool PresentAt(const CameraConfig& config, const std::string& path);
struct PresentCamera {
    CameraConfig config;
    std::string node; // as NodeOf
};
// Every configured camera that is there now (an unplugged one is away until it is back).
std::vector<PresentCamera> PresentCameras();
// The minor number a camera's node reports: N for /dev/videoN, else 64 + the camera's index.
unsigned Minor(const CameraConfig& config, const std::string& node);

// The handle behind a descriptor, or null when the descriptor is not ours.
FileHandle* HandleOf(int fd);

// Opens a handle on the camera: the new descriptor, or -1 with errno set.
int OpenCamera(const CameraConfig& config, int flags);
// Forgets a descriptor that is about to be closed; the handle goes with its last descriptor.
void ForgetDescriptor(int fd);
// `copy` now names the same handle as `fd` (after dup and the like).
void AdoptDescriptor(int fd, int copy);

} // namespace fakecam
