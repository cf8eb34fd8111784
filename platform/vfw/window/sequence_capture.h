// Sequence and single-frame capture: their settings, the running session, its counters and
// its progress text. The window's thread, except the counters (the capture's worker writes
// them) and the session's own threads.
#pragma once

#include "vfw/engine/capture_engine.h"
#include "vfw/window/capture_input.h"
#include "vfw/vfw.h"

#include <memory>
#include <string>

namespace glimra::vfw {

class SequenceCapture {
  public:
    SequenceCapture();
    ~SequenceCapture();

    AVRational Rate() const;
    // A session (running, or ended and not yet finished) or an open single-frame file.
    bool HasSession() const { return session_ != nullptr; }
    bool SessionRunning() const { return session_ && session_->Running(); }

    // Takes a started session; its input filter holds back other input when `here`.
    void Begin(std::unique_ptr<CaptureSession> session, bool here);
    CaptureSession& Session() const { return *session_; }
    bool AbortRequested() const { return inputFilter_ && inputFilter_->AbortRequested(); }
    void StopSession() {
        if (session_) session_->Stop();
    }
    // Joins the session and finishes its file; returns the errors it had left.
    std::vector<CaptureError> End();
    std::string ProgressText() const;

    // What the next capture asks for, into `path` (empty for none) from a feed of `format`.
    CaptureRequest Request(const std::string& path, const VideoFormat& format) const;
    const CAPTUREPARMS& Setup() const { return setup_; }
    // GET_SEQUENCE_SETUP and SET_SEQUENCE_SETUP (a buffer given, no capture running): the
    // sender's setup, the fields past its size keeping their values; one the capture cannot
    // run with is refused.
    LRESULT SetupOut(WPARAM size, LPARAM buffer) const;
    LRESULT SetupIn(WPARAM size, LPARAM buffer);
    const WAVEFORMATEX& Audio() const { return audio_; }
    void SetAudio(const WAVEFORMATEX& format) { audio_ = format; }
    const VideoCodecChoice& Codec() const { return codec_; }
    // A codec chosen by the sender or the Compression dialog; until then a camera's own
    // compressed frames are kept as they come.
    void ChooseCodec(VideoCodecChoice codec);
    const std::string& AudioSource() const { return audioSource_; }
    void SetAudioSource(std::string source) { audioSource_ = std::move(source); }

    CaptureCounters& Counters() { return counters_; }
    const CaptureCounters& Counters() const { return counters_; }
    // A driver without frames in memory: a capture of no frames that took `elapsedMs`.
    void CaptureNothing(DWORD elapsedMs);
    bool CapturedOnce() const { return capturedOnce_; }
    // The file could not take all the last capture gave it.
    bool Failed() const { return failed_; }
    void FileFailed() { failed_ = true; }

    // Single-frame capture: a file open between SINGLE_FRAME_OPEN and SINGLE_FRAME_CLOSE.
    bool SingleFrameOpen() const { return singleFrame_ != nullptr; }
    bool OpenSingleFrame(const std::string& path, const VideoFormat& format, CaptureError& error);
    std::int64_t LastSingleFrame() const { return lastSingleFrame_; }
    bool AppendSingleFrame(const SourceFrame& frame, CaptureError& error);
    bool CloseSingleFrame(CaptureError& error);
    // Closes the file as it is (the driver or the window going).
    void DropSingleFrame() { singleFrame_.reset(); }

  private:
    CAPTUREPARMS setup_;
    WAVEFORMATEX audio_;
    VideoCodecChoice codec_;
    bool codecChosen_ = false;
    std::string audioSource_; // as CaptureRequest::audioSource
    CaptureCounters counters_;
    bool capturedOnce_ = false;
    bool failed_ = false;
    std::unique_ptr<SingleFrameFile> singleFrame_;
    std::int64_t lastSingleFrame_ = -1;

    std::unique_ptr<CaptureSession> session_;
    std::unique_ptr<CaptureInputFilter> inputFilter_;
};

} // namespace glimra::vfw
