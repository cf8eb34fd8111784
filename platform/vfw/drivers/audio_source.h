// An audio input for sequence capture: a test tone, an ALSA or PulseAudio device, or the
// system's default capture device, read on a thread of its own and converted to the capture
// file's PCM format. Internal to platform/vfw.
#pragma once

#include "vfw/engine/audio_input.h"
#include "vfw/engine/ffmpeg_handles.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace glimra::vfw::engine {

class AudioSource final : public AudioInput {
  public:
    // `source`: "tone", "alsa:DEVICE", "pulse:DEVICE", or "" for the default device. Null with
    // `error` (IDS_CAP_WAVE_OPEN_ERROR) when it cannot be opened.
    static std::unique_ptr<AudioSource> Open(const std::string& source, const PcmSpec& format,
                                             CaptureError& error);
    ~AudioSource() override;

    void Take(std::vector<std::uint8_t>& out) override;
    std::optional<AudioClockPoint> Clock() const override;
    std::string Failure() const override;
    const PcmSpec& Format() const override { return format_; }

  private:
    AudioSource() = default;
    bool Setup(const char* inputFormat, const std::string& url, std::string& why);
    void Read();
    void Convert(const AVFrame* frame);
    // Whether the clock is settled, `point` its newest: a demuxer's capture times wander for a
    // while when the server hands over a backlog (its filter settling), so the clock counts
    // once its last points agree, or after a few seconds of sound whatever they say.
    bool Settled(const AudioClockPoint& point);
    static constexpr std::size_t kSettlePoints = 8;
    static constexpr double kSettledSpreadMicros = 1000;
    static constexpr double kSettleSeconds = 3;
    static int Interrupt(void* opaque);

    PcmSpec format_;
    std::string label_;
    InputPtr input_;
    CodecContextPtr decoder_;
    SwrPtr swr_;
    int stream_ = -1;
    std::atomic<bool> stop_{false};
    std::thread reader_;
    mutable std::mutex mutex_;
    std::vector<std::uint8_t> pending_; // guarded by mutex_
    std::string failure_;               // guarded by mutex_
    std::optional<AudioClockPoint> clock_; // guarded by mutex_
    // The packets' times are the server's or device's capture times, in wall-clock µs (the
    // demuxers of pulse and alsa stamp them so); a generated tone's count from 0.
    bool deviceClock_ = false;
    std::vector<std::uint8_t> scratch_; // reader thread only
    std::int64_t converted_ = 0;        // reader thread only: sample frames handed to pending_
    std::deque<double> recentStarts_;   // reader thread only
    bool settled_ = false;              // reader thread only
};

} // namespace glimra::vfw::engine
