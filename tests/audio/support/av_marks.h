// The marks a flash-and-click test leaves in a capture file: the times (s from the file's start)
// of the flashed frames and of the clicks' onsets, and how far each click lies from its flash.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace glimra::audio_testing {

struct AvMarks {
    std::string error; // why the file could not be read
    std::vector<double> flashes;
    std::vector<double> clicks;
    int videoRateNum = 0; // the video stream's frame rate as the header states it
    int videoRateDen = 0;
    double audioStart = 0; // s, where the audio's first sample lies on the file's timeline
    double videoSeconds = 0;
    double audioSeconds = 0;
};

AvMarks ReadAvMarks(const std::string& path);

// The nearest click's time minus the flash's, in ms (positive: the sound comes after the
// picture); nullopt without a click within half a second.
std::optional<double> ClickOffsetMs(const AvMarks& marks, double flash);
// The same for each flash that has a click, in order.
std::vector<double> OffsetsMs(const AvMarks& marks);

} // namespace glimra::audio_testing
