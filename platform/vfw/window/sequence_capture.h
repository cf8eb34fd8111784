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

    CAPTUREPARMS setup;
    WAVEFORMATEX audio;
    VideoCodecChoice codec;
    bool codecChosen = false; // by the Compression dialog; else a camera's own codec is kept
    std::string audioSource;  // as CaptureRequest::audioSource
    CaptureCounters counters;
    bool capturedOnce = false;
    bool failed = false; // the file could not take all the last capture gave it

    std::unique_ptr<SingleFrameFile> singleFrame;
    std::int64_t lastSingleFrame = -1;

  private:
    std::unique_ptr<CaptureSession> session_;
    std::unique_ptr<CaptureInputFilter> inputFilter_;
};

} // namespace glimra::vfw
