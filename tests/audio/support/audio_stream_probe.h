// Reads the audio stream of a capture file with FFmpeg's demuxer and decoder: how the stream
// header describes it and the samples it holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace glimra::audio_testing {

struct AudioStream {
    bool present = false;
    std::string error; // why the file or its audio could not be read
    std::string codec;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    int blockAlign = 0;
    std::int64_t bytesPerSecond = 0;
    // Each channel's samples scaled to -1 .. 1.
    std::vector<std::vector<double>> samples;
    std::int64_t Frames() const { return samples.empty() ? 0 : std::int64_t(samples[0].size()); }
    double Seconds() const { return rate > 0 ? double(Frames()) / rate : 0; }
};

AudioStream ReadAudioStream(const std::string& path);

} // namespace glimra::audio_testing
