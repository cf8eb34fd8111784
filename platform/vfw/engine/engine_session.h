// The sequence capture behind CaptureSession. Internal to platform/vfw.
#pragma once

#include "vfw/engine/avi_writer.h"
#include "vfw/engine/capture_engine.h"
#include "vfw/engine/audio_input.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace glimra::vfw::engine {

// The capture itself. A capture running inside RunHere holds its own reference, so the session
// may be destroyed from within the pump (the window going away) without pulling the capture
// from under its feet: it then ends as Stop ends it and finishes the file on its way out.
class SessionCore {
  public:
    SessionCore(VideoFeed& feed, const CaptureRequest& request, CaptureCounters& counters,
                std::unique_ptr<AviWriter> writer, std::unique_ptr<AudioInput> audio,
                std::unique_ptr<VideoEncoder> dibEncoder = nullptr, bool passThrough = false);
    ~SessionCore();

    // Counts as running from the moment it is started, before its thread gets going.
    void MarkRunning() {
        running_ = true;
        counters_->capturing = true;
    }
    void Run(const std::function<bool()>* pump);
    void Stop() { stop_ = true; }
    void Abort() { abort_ = true; }
    bool Running() const { return running_; }
    std::vector<CaptureError> TakeErrors();
    std::vector<CaptureError> TakeNotices();
    // Finishes the file of a capture that never ran.
    void FinishUnstarted();
    // Its owner is gone: the counters it kept are no longer there.
    void Detach() { counters_ = &ownCounters_; }

  private:
    bool WriteFrame(const SourceFrame& frame, std::int64_t slot);
    // The slot of the file's timeline a frame falls into, counted from the first frame; nullopt
    // for a frame of a faster camera that falls between the ones taken.
    std::optional<std::int64_t> SlotOf(const SourceFrame& frame, const SourceFrame& first) const;
    // When a frame was taken, on the steady clock: its source's stamp where the source keeps that
    // clock, else its source time counted from the first frame's arrival.
    std::int64_t TakenAt(const SourceFrame& frame, const SourceFrame& first) const;
    // Finds the audio's sample taken at the file's first instant, once the input's clock is known.
    bool AlignAudio(bool finishing);
    bool WriteAudio(const std::uint8_t* data, std::int64_t samples);
    // Hands a video packet to the video tap, gathering its rows when they are not in one piece.
    void TapPacket(const AVPacket& packet, const RowGather* gather);
    // Writes the audio that has arrived; with `upTo` >= 0 no more than that many samples in all.
    bool PumpAudio(std::int64_t upTo, bool finishing = false);
    void FinishAudio(std::int64_t videoSlots);
    void Finish(bool aborted, std::int64_t videoSlots);
    void Report(CaptureError error);
    void Notice(CaptureError notice);
    void UpdateElapsed();
    // The feed has failed: true while it is away and waited for (within kSourceAwayMaxUs),
    // after a short wait for it; false when the capture must end.
    bool AwaitSource();
    // The first frame after the source came back: the time it was away is behind us, and a
    // camera that counts the slots itself counts anew from here.
    void SourceBack(SourceFrame& frame, const SourceFrame& first);
    // The slot of the file's timeline at `steadyMicros`, by the clock alone.
    std::int64_t SlotAt(std::int64_t steadyMicros) const;
    // Once after the capture: how long its source was away and the frames that cost.
    void ReportAway();

    VideoFeed& feed_;
    CaptureRequest request_;
    CaptureCounters* counters_;
    CaptureCounters ownCounters_;
    std::unique_ptr<AviWriter> writer_;
    std::unique_ptr<AudioInput> audio_;
    std::unique_ptr<VideoEncoder> dibEncoder_; // DIB rows for the video tap without a file
    std::vector<std::uint8_t> tapBuffer_;      // a gathered packet for the video tap
    const FramePeriod period_; // the period in effect, and the file's frames a second
    const double slotUs_;     // and the time of one slot
    const bool passThrough_;  // the camera's compressed frames go to the file as they are
    // The camera's count places the frames, this many of them to a slot (its rate a whole
    // multiple of the capture's); 0 where its count does not (no count, or another rate).
    std::int64_t framesPerSlot_ = 0;
    std::int64_t startMicros_ = 0;
    // The audio's sample clock places the frames (AVSTREAMMASTER_AUDIO); else the video's own.
    const bool audioMaster_;
    std::int64_t originMicros_ = 0;           // the first frame's instant, on the steady clock
    std::optional<std::int64_t> audioOrigin_; // the input's sample taken then
    std::int64_t inputNext_ = 0;              // the input's sample at audioBuffer_'s start
    std::int64_t silenceFirst_ = 0; // samples before the input's first, from the file's start
    std::int64_t audioSamples_ = 0; // in the file
    std::vector<std::uint8_t> audioBuffer_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> abort_{false};
    std::atomic<bool> running_{false};
    bool finished_ = false;
    bool writeFailed_ = false; // reported once, when it happened
    // The source's time away: since when it is (steady µs), how long it was in all, the slots
    // that went empty for it, and the shift that keeps a camera's own count on the timeline
    // after it came back (its count starts over).
    std::optional<std::int64_t> awaySince_;
    bool gapOpen_ = false; // the source came back and no frame of it was written yet
    std::int64_t awayMicros_ = 0;
    std::int64_t awaySlots_ = 0;
    std::int64_t sequenceShift_ = 0;
    std::int64_t returnsSeen_ = 0; // the feed's Returns() the shift was made for
    std::mutex errorsMutex_;
    std::vector<CaptureError> errors_;
    std::vector<CaptureError> notices_;
};

class Session final : public CaptureSession {
  public:
    explicit Session(std::shared_ptr<SessionCore> core) : core_(std::move(core)) {}
    ~Session() override;

    void RunHere(const std::function<bool()>& pump) override;
    void RunOnThread() override;
    void Stop() override { core_->Stop(); }
    void Abort() override { core_->Abort(); }
    void Join() override;
    bool Running() const override { return core_->Running(); }
    std::vector<CaptureError> TakeErrors() override { return core_->TakeErrors(); }
    std::vector<CaptureError> TakeNotices() override { return core_->TakeNotices(); }

  private:
    std::shared_ptr<SessionCore> core_;
    bool started_ = false;
    std::thread worker_;
};

} // namespace glimra::vfw::engine
