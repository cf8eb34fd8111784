// Reads a capture file back with FFmpeg's demuxer and decoders, for the engine's tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace glimra::vfw::testing {

struct AviVideoInfo {
    bool present = false;
    std::string codec;     // FFmpeg codec name
    unsigned codecTag = 0; // the stream's FOURCC (0 = BI_RGB)
    std::string pixelFormat; // as FFmpeg reads the stream's header
    int width = 0, height = 0;
    double fps = 0;                    // the stream's frame rate
    int framesDecoded = 0;             // pictures the decoder delivered (empty chunks are none)
    std::vector<std::int64_t> timeSlots;   // each picture's timestamp, in frame periods
    std::vector<std::int64_t> numbers; // each picture's frame number, read from its strip
    double durationSeconds = 0;
};

struct AviAudioInfo {
    bool present = false;
    std::string codec;
    int rate = 0, channels = 0, bits = 0;
    std::int64_t samples = 0;
};

struct AviInfo {
    bool opened = false;
    std::string error;
    std::string format;
    AviVideoInfo video;
    AviAudioInfo audio;
};

// `readNumber` reads a frame number from BGR24 top-down rows (width, height, stride).
using StripReader = std::function<std::int64_t(const std::uint8_t*, int, int, int)>;
AviInfo ProbeAvi(const std::string& path, const StripReader& readNumber);

} // namespace glimra::vfw::testing
