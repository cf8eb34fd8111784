// Inside the capture window: sequence capture, single-frame capture and the capture file.
// Internal to platform/vfw.
#pragma once

#include "vfw/engine/capture_rules.h"
#include "vfw/engine/video_feed.h"
#include "vfw/vfw.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimra::vfw {

// A codec of the Compression dialog: an FFmpeg encoder name, or one of the two uncompressed
// choices. "rawvideo" stores DIB frames in the source's own layout (YUY2 rows from a YUYV
// source, else 24-bit RGB bottom-up); "rgb24" stores 24-bit RGB from any source.
struct VideoCodecChoice {
    std::string encoder = "rawvideo";
    int quality = 75;                 // 1-100 where the codec has a quality setting
};
struct CodecInfo {
    std::string encoder;
    std::string label;
    bool hasQuality;
};
std::vector<CodecInfo> AvailableVideoCodecs();
// Whether `codec` stores uncompressed frames.
bool IsUncompressed(const VideoCodecChoice& codec);

// What a running capture hands out as it goes; each is optional and is called on the thread
// the capture runs on. Nothing is converted or copied for a tap that is not set.
struct CaptureTaps {
    // Each frame before it is written (`timeMs` from the start of the capture; `key` for a
    // frame that decodes alone): the file's own video data, or the frame's DIB rows (24-bit,
    // bottom-up, rows padded to 4 bytes) for a capture without a file.
    std::function<void(const std::uint8_t* data, std::size_t bytes, DWORD timeMs, bool key)> video;
    // Each block of audio captured, in the capture's PCM format.
    std::function<void(const std::uint8_t* data, std::size_t bytes)> audio;
    // Once for each frame captured; false ends the capture as Stop does.
    std::function<bool()> yield;
};

struct CaptureRequest {
    CAPTUREPARMS setup{};       // period, audio, time limit, abort keys and buttons, yield
    std::string path;           // the capture file; empty for a capture without a file
    WAVEFORMATEX audioFormat{}; // used when setup.fCaptureAudio
    std::string audioSource;    // "tone", "alsa:DEVICE", "pulse:DEVICE", "" for the default
    VideoCodecChoice codec;
    std::uint64_t preallocatedBytes = 0; // what FILE_ALLOCATE set aside for this path
    CaptureTaps taps;
    // The period in effect, carried by a sender that has bounded it already (the window, once
    // for the setup); else the capture holds setup's period to the bounds itself.
    std::optional<FramePeriod> period;

    FramePeriod PeriodInEffect() const {
        return period ? *period : FramePeriod(setup.dwRequestMicroSecPerFrame);
    }
};

// Counters of the current or last capture; safe to read from any thread.
struct CaptureCounters {
    std::atomic<DWORD> frames{0};       // dwCurrentVideoFrame (dropped ones included)
    std::atomic<DWORD> dropped{0};      // dwCurrentVideoFramesDropped
    std::atomic<DWORD> waveSamples{0};  // dwCurrentWaveSamples
    std::atomic<DWORD> elapsedMs{0};    // dwCurrentTimeElapsedMS
    std::atomic<bool> capturing{false}; // fCapturingNow

    // The counts of a capture that starts, from nothing (`elapsedMs` where a driver keeps
    // its own clock).
    void Reset(DWORD elapsed = 0) {
        frames = 0;
        dropped = 0;
        waveSamples = 0;
        elapsedMs = elapsed;
    }
};

// One sequence capture from a feed into a file (or none). Every way it ends leaves a complete
// AVI holding every frame counted and the audio captured with them.
class CaptureSession {
  public:
    virtual ~CaptureSession() = default; // ends a capture still running as Stop does
    // Runs until the time limit, Stop or Abort, or a failure; calls pump() between frames (the
    // window paints and checks the abort keys there; pump returns false to stop).
    virtual void RunHere(const std::function<bool()>& pump) = 0;
    // Runs on a worker thread and returns at once.
    virtual void RunOnThread() = 0;
    // Ends the capture keeping every frame and its audio.
    virtual void Stop() = 0;
    // Ends the capture at once, keeping what is written.
    virtual void Abort() = 0;
    // Waits for a worker to end and finishes the file.
    virtual void Join() = 0;
    virtual bool Running() const = 0;
    // Errors that arose since the last call, in order (the window hands them to the error
    // callback on its own thread).
    virtual std::vector<CaptureError> TakeErrors() = 0;
    // What the capture told as it went (its source away, for one), for the status callback:
    // ids and texts since the last call, in order.
    virtual std::vector<CaptureError> TakeNotices() { return {}; }
};

// Opens the file and the audio source; null with `error` set when either cannot be opened.
std::unique_ptr<CaptureSession> StartCapture(VideoFeed& feed, const CaptureRequest& request,
                                             CaptureCounters& counters, CaptureError& error);

// Single-frame capture: open, one frame per Append, Close finishes a valid AVI.
class SingleFrameFile {
  public:
    virtual ~SingleFrameFile() = default; // closes as Close does
    virtual bool Append(const SourceFrame& frame, CaptureError& error) = 0;
    virtual bool Close(CaptureError& error) = 0;
    virtual DWORD Frames() const = 0;
};
std::unique_ptr<SingleFrameFile> OpenSingleFrameFile(const std::string& path,
                                                     const VideoFormat& format,
                                                     const VideoCodecChoice& codec,
                                                     CaptureError& error);

} // namespace glimra::vfw
