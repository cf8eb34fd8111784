// An audio input as a capture reads it: declared here, implemented in drivers/ (audio_source.h).
// Internal to platform/vfw.
#pragma once

#include "vfw/vocabulary/capture_types.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimra::vfw::engine {

// A point of an audio input's sample clock: sample frame `sample` (counted over all the input
// delivers, from 0 at its opening) was captured at `steadyMicros` (std::chrono::steady_clock).
struct AudioClockPoint {
    std::int64_t sample = 0;
    std::int64_t steadyMicros = 0;
    bool settled = false; // the capture times have stopped wandering
};

// An audio input read on a thread of its own, converted to the capture file's PCM format.
class AudioInput {
  public:
    virtual ~AudioInput() = default;
    // Moves the samples converted so far to the end of `out`; whole sample frames only.
    virtual void Take(std::vector<std::uint8_t>& out) = 0;
    // The newest point of the sample clock: the sound server's or device's capture time of a
    // block, else the time the block arrived; nullopt before anything has.
    virtual std::optional<AudioClockPoint> Clock() const = 0;
    // Non-empty once the device has failed.
    virtual std::string Failure() const = 0;
    virtual const PcmSpec& Format() const = 0;
};

// `source`: "tone", "alsa:DEVICE", "pulse:DEVICE", or "" for the default device. Null with
// `error` (IDS_CAP_WAVE_OPEN_ERROR) when it cannot be opened. Defined in drivers/.
std::unique_ptr<AudioInput> OpenAudioInput(const std::string& source, const PcmSpec& format,
                                           CaptureError& error);

} // namespace glimra::vfw::engine
