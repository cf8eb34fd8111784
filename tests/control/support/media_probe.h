// What FFmpeg's own demuxer finds in a capture file.
#pragma once

#include <string>

namespace glimra::test {

struct MediaProbe {
    bool opened = false;
    std::string format;   // the demuxer's name ("avi")
    double seconds = 0;   // the file's duration
    int videoPackets = 0; // frames of the video stream, counted by reading the file
    int width = 0, height = 0;
    bool hasAudio = false;
};

MediaProbe ProbeMedia(const std::string& path);

// Width and height of a BMP file; false when it is no BMP.
bool BmpSize(const std::string& path, int& width, int& height);

} // namespace glimra::test
