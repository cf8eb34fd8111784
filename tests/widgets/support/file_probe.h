// A capture file as the ffprobe command reads it. Internal to the widget tests.
#pragma once

#include <string>

namespace glimra::widgets_testing {

struct ProbedVideo {
    bool opened = false;
    std::string codec;
    int chunks = 0;   // video chunks as the header counts them, empty ones (dropped slots) included
    int pictures = 0; // chunks that hold a frame
    int width = 0, height = 0;
};
ProbedVideo ProbeVideo(const std::string& path);

} // namespace glimra::widgets_testing
