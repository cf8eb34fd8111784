// The frame size a camera is set to before anything opens it: the camera's own size.
#pragma once

#include <optional>
#include <string>

struct CameraFormat {
    int width = 0, height = 0;
    bool motionJpeg = false;
};

// Asked of the device node itself; null when it cannot be opened or asked.
std::optional<CameraFormat> CurrentCameraFormat(const std::string& node);
