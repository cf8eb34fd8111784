// The sequence capture behind CaptureSession. Internal to platform/vfw.
#pragma once

#include "vfw/audio_source.h"
#include "vfw/avi_writer.h"
#include "vfw/capture_engine.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace glimra::vfw::engine {

class Session final : public CaptureSession {
  public:
    // The feed and the counters are kept by reference and must outlive the session; the request is
    // copied, and the writer and audio source are taken over.
    Session(VideoFeed& feed, const CaptureRequest& request, CaptureCounters& counters,
            std::unique_ptr<AviWriter> writer, std::unique_ptr<AudioSource> audio);
    ~Session() override;

    void RunHere(const std::function<bool()>& pump) override;
    void RunOnThread() override;
    // Stop and Abort just set a flag and return without waiting for the capture to end.
    void Stop() override { stop_ = true; }
    void Abort() override { abort_ = true; }
    void Join() override;
    bool Running() const override { return running_; }
    std::vector<CaptureError> TakeErrors() override;

  private:
    // The pump is passed by pointer, so it can be null, unlike the reference RunHere takes.
    void Run(const std::function<bool()>* pump);
    bool WriteFrame(const SourceFrame& frame, std::int64_t slot);
    // Writes the audio that has arrived; with `upTo` >= 0 no more than that many samples in all.
    bool PumpAudio(std::int64_t upTo);
    void FinishAudio(std::int64_t videoSlots);
    void Finish(bool aborted, std::int64_t videoSlots);
    void Report(CaptureError error);
    void UpdateElapsed();

    VideoFeed& feed_;
    CaptureRequest request_;
    CaptureCounters& counters_;
    std::unique_ptr<AviWriter> writer_;
    std::unique_ptr<AudioSource> audio_;
    std::int64_t periodUs_;
    std::int64_t startMicros_ = 0;
    std::int64_t audioSamples_ = 0;
    std::vector<std::uint8_t> audioBuffer_;
    // Atomic so that another thread can set or read these flags while the capture runs.
    std::atomic<bool> stop_{false};
    std::atomic<bool> abort_{false};
    std::atomic<bool> running_{false};
    bool started_ = false;
    // Must be joined before members are destroyed: destroying a joinable std::thread terminates
    // the program, and errors_ and its mutex go before it.
    std::thread worker_;
    std::mutex errorsMutex_;
    std::vector<CaptureError> errors_;
};

} // namespace glimra::vfw::engine
