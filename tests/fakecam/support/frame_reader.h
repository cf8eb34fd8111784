// Reads a delivered frame back: decoded to BGR (MJPEG through libavcodec), its frame-number
// strip and its mean brightness.
#pragma once

#include <cstdint>
#include <vector>

namespace fakecam::testing {

struct Picture {
    bool decoded = false;
    std::int64_t number = -1; // the strip's number, -1 when unreadable
    double meanLuma = 0;      // over the picture above the strip
    double spread = 0;        // standard deviation there
};

Picture ReadFrame(std::uint32_t fourcc, int width, int height, const std::vector<std::uint8_t>& data);

} // namespace fakecam::testing
