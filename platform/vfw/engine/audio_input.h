// An audio input as a capture reads it: declared here, implemented in drivers/ (audio_source.h).
// Internal to platform/vfw.
#pragma once

#include "vfw/vocabulary/capture_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace glimra::vfw::engine {

// An audio input read on a thread of its own, converted to the capture file's PCM format.
class AudioInput {
  public:
    virtual ~AudioInput() = default;
    // Moves the samples converted so far to the end of `out`; whole sample frames only.
    virtual void Take(std::vector<std::uint8_t>& out) = 0;
    // Forgets what has arrived so far (the capture's audio starts now).
    virtual void Discard() = 0;
    // Non-empty once the device has failed.
    virtual std::string Failure() const = 0;
    virtual const PcmSpec& Format() const = 0;
};

// `source`: "tone", "alsa:DEVICE", "pulse:DEVICE", or "" for the default device. Null with
// `error` (IDS_CAP_WAVE_OPEN_ERROR) when it cannot be opened. Defined in drivers/.
std::unique_ptr<AudioInput> OpenAudioInput(const std::string& source, const PcmSpec& format,
                                           CaptureError& error);

} // namespace glimra::vfw::engine
