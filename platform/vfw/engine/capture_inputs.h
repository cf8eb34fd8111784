// What a capture reads: a video feed and an audio input. The engine declares them and drivers/
// implements them, so the engine never sees a device. Internal to platform/vfw.
#pragma once

#include "vfw/vocabulary/capture_types.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimra::vfw {

// An open video source, read on a thread of its own.
class VideoFeed {
  public:
    virtual ~VideoFeed() = default;
    virtual std::string SourceId() const = 0;
    virtual VideoFormat Format() const = 0;
    // The formats the source offers (for the Format dialog).
    virtual std::vector<VideoFormat> OfferedFormats() const = 0;
    // Waits until a frame with a number greater than `after` has arrived (after -1: any frame)
    // or the timeout passes; nullopt on timeout or once the source has failed.
    virtual std::optional<SourceFrame> WaitNewer(std::int64_t after,
                                                 std::chrono::milliseconds timeout) = 0;
    // As WaitNewer, but a compressed frame may come without its picture: for a capture that
    // writes the camera's own packets.
    virtual std::optional<SourceFrame> WaitNewerPacket(std::int64_t after,
                                                       std::chrono::milliseconds timeout) {
        return WaitNewer(after, timeout);
    }
    // The newest frame, if any has arrived.
    virtual std::optional<SourceFrame> Latest() const = 0;
    // Non-empty once the source has failed: what failed and why.
    virtual std::string Failure() const = 0;
};

namespace engine {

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

} // namespace engine
} // namespace glimra::vfw
