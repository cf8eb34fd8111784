// An audio input for sequence capture: a test tone, an ALSA or PulseAudio device, or the
// system's default capture device, read on a thread of its own and converted to the capture
// file's PCM format. Internal to platform/vfw.
#pragma once

#include "vfw/engine/audio_input.h"
#include "vfw/engine/ffmpeg_handles.h"

#include <atomic>
#include <cstdint>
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
    void Discard() override;
    std::string Failure() const override;
    const PcmSpec& Format() const override { return format_; }

  private:
    AudioSource() = default;
    bool Setup(const char* inputFormat, const std::string& url, std::string& why);
    void Read();
    void Convert(const AVFrame* frame);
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
    std::vector<std::uint8_t> scratch_; // reader thread only
};

} // namespace glimra::vfw::engine
