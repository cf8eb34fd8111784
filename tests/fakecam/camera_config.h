// One camera's configuration from GLIMRA_FAKECAM_CAMERA<n>:
//   node=/dev/video0,format=yuyv|mjpeg,size=WxH,fps=N,card=NAME,fault=FAULT,...
//   returnnode=PATH  after an unplug the camera comes back at PATH rather than its node (as
//                    udev gives a camera plugged in again another number)
//   flash=MS    the frames fall on CLOCK_MONOTONIC's grid of the frame period, and the one taken
//               at each multiple of MS ms is all white (a mark a test finds in a file)
//   latency=MS  each frame is handed out MS ms after the instant its timestamp states
#pragma once

#include "fault_schedule.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fakecam {

constexpr int kMaxCameras = 16;

struct CameraConfig {
    int index = 0;
    std::string text; // the variable's value, to tell whether it changed between opens
    std::string node;
    std::uint32_t fourcc = 0;
    int width = 640;
    int height = 480;
    int fps = 30;
    std::string card = "Glimra Test Camera";
    std::string returnNode; // where it is once back from an unplug; empty: its own node
    FaultSchedule faults;
    std::int64_t flashMs = 0;
    std::int64_t latencyMs = 0;
};

// Parses one variable's value; nullopt with `error` set when it is malformed.
std::optional<CameraConfig> ParseCameraConfig(int index, const std::string& text, std::string* error);

// Every configured camera, from the environment now. Camera 0 with its defaults when no
// variable is set. A malformed variable is reported once on stderr and leaves its camera out.
std::vector<CameraConfig> ConfiguredCameras();

} // namespace fakecam
