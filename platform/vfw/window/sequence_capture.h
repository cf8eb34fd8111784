// Sequence and single-frame capture: their settings, the running session, its counters and
// its progress text. The window's thread, except the counters (the capture's worker writes
// them) and the session's own threads.
#pragma once

#include "vfw/engine/capture_engine.h"
#include "vfw/vfw.h"
#include "vfw/window/callbacks.h"
#include "vfw/window/capture_file.h"
#include "vfw/window/capture_input.h"
#include "vfw/window/connection.h"
#include "vfw/window/frame_store.h"
#include "vfw/window/preview.h"
#include "vfw/window/window_context.h"

#include <functional>
#include <memory>
#include <string>

namespace glimra::vfw {

// The capture uses the window's other jobs: its file, the connection's driver and feed, the
// preview and frame store it shows in, the callbacks its taps call.
class SequenceCapture {
  public:
    // `tick` is the preview's turn, while a capture inside its message pumps the window;
    // `ended` is told that a capture inside its message has ended in state `asked` (a
    // disconnect or the window's end asked for meanwhile), so the window does what was asked.
    SequenceCapture(const WindowContext& window, DriverConnection& connection, Preview& preview,
                    FrameStore& frames, CaptureFile& file, WindowCallbacks& callbacks,
                    std::function<void()> tick, std::function<void(WindowState asked)> ended);
    ~SequenceCapture();

    // The rate of the period in effect: what a source opens at for a capture.
    AVRational Rate() const { return period_.Rate(); }
    bool SessionRunning() const { return session_ && session_->Running(); }
    void StopSession() {
        if (session_) session_->Stop();
    }

    // SEQUENCE and SEQUENCE_NOFILE, a driver connected: runs the capture inside the message,
    // or starts it on its worker (the setup's fYield).
    LRESULT Run(bool toFile);
    // STOP and ABORT, a capture running.
    LRESULT End(bool abort);
    // Finishes the capture's file, then tells the callbacks (which may end the window).
    void Finish();
    // The window's timer while a capture runs: an abort key taken, a worker's ended capture
    // finished, else its errors told and its progress shown.
    void Pulse();

    // SINGLE_FRAME_OPEN, SINGLE_FRAME and SINGLE_FRAME_CLOSE, a driver connected.
    LRESULT OpenSingle();
    LRESULT AddSingle();
    LRESULT CloseSingle();

    // GET_AUDIOFORMAT and SET_AUDIOFORMAT; a driver that states its own answers for it.
    // SET_AUDIOFORMAT is refused while a capture runs, asked once the sender's buffer has been
    // found readable.
    LRESULT AudioOut(WPARAM size, LPARAM buffer) const;
    LRESULT AudioIn(WPARAM size, LPARAM buffer);
    // The extension's SET_SOURCE, refused while a capture runs or a single-frame file is open:
    // the connection takes the source, opened at the capture's rate.
    LRESULT TakeSource(LPARAM text);
    // The extension's SET_CODEC (an encoder of this system, a quality up to 100, 0 for the
    // default; refused while a capture runs or a single-frame file is open) and GET_CODEC.
    LRESULT TakeCodec(LPARAM text, WPARAM quality);
    LRESULT CodecOut(WPARAM size, LPARAM buffer) const;

    const CAPTUREPARMS& Setup() const { return setup_; }
    // GET_SEQUENCE_SETUP and SET_SEQUENCE_SETUP (a buffer given, no capture running): the
    // sender's setup, the fields past its size keeping their values; one the capture cannot
    // run with is refused. A setup taken sets the period in effect, for every capture and
    // source opened until the next.
    LRESULT SetupOut(WPARAM size, LPARAM buffer) const;
    LRESULT SetupIn(WPARAM size, LPARAM buffer);
    const VideoCodecChoice& Codec() const { return codec_; }
    // A codec chosen by the sender or the Compression dialog; until then a camera's own
    // compressed frames are kept as they come.
    void ChooseCodec(VideoCodecChoice codec);
    const std::string& AudioSource() const { return audioSource_; }
    // The extension's SET_AUDIO_SOURCE, refused while a capture runs.
    LRESULT TakeAudioSource(LPARAM text);

    const CaptureCounters& Counters() const { return counters_; }
    bool CapturedOnce() const { return capturedOnce_; }

    // Single-frame capture: a file open between SINGLE_FRAME_OPEN and SINGLE_FRAME_CLOSE.
    bool SingleFrameOpen() const { return singleFrame_ != nullptr; }
    // Closes the file as it is (the driver or the window going).
    void DropSingleFrame() { singleFrame_.reset(); }

  private:
    // Takes a started session; its input filter holds back other input when `here`.
    void Begin(std::unique_ptr<CaptureSession> session, bool here);
    bool AbortRequested() const { return inputFilter_ && inputFilter_->AbortRequested(); }
    // Joins the session and finishes its file; returns the errors it had left, and sets
    // `notices` to the status reports it had left.
    std::vector<CaptureError> Join(std::vector<CaptureError>& notices);
    // The end of a capture of this message: finished, then what was asked meanwhile is done.
    void FinishHere();
    // The running capture's status reports and errors so far, told.
    void DeliverErrors();
    // Tells one of the capture's errors, noting a file that could not take it all and a
    // source's failure (told once).
    void ReportError(const CaptureError& error);
    std::string ProgressText() const;
    void UpdateProgress(bool now = false);
    // A driver without frames in memory: a capture of no frames that took `elapsedMs`.
    void CaptureNothing(DWORD elapsedMs);
    // What the next capture asks for, into `path` (empty for none) from a feed of `format`.
    CaptureRequest Request(const std::string& path, const VideoFormat& format) const;

    const WindowContext& window_;
    DriverConnection& connection_;
    Preview& preview_;
    FrameStore& frames_;
    CaptureFile& file_;
    WindowCallbacks& callbacks_;
    std::function<void()> tick_;
    std::function<void(WindowState asked)> ended_;

    CAPTUREPARMS setup_;
    FramePeriod period_; // the setup's period in effect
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
