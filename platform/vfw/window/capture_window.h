// The capture window: its state and message handling. Internal to platform/vfw.
// Each job's handlers live in a file of their own (window_*.cpp).
#pragma once

#include "vfw/engine/capture_engine.h"
#include "vfw/engine/frame_convert.h"
#include "vfw/drivers/scripted_driver.h"
#include "vfw/vfw.h"
#include "vfw/drivers/video_feed.h"

#include <QImage>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTimer;

namespace glimra::vfw {

class PreviewWidget;
class CaptureInputFilter;
class FailingFeed;

struct PaletteEntry {
    std::uint8_t red, green, blue;
};

class CaptureWindow {
  public:
    // Creates the window; 0 when the window layer refuses (no such parent).
    static HWND Create(const char* name, DWORD style, int x, int y, int width, int height,
                       HWND parent);
    ~CaptureWindow();

    HWND Handle() const { return hwnd_; }
    // The error callback, when one is registered, gets `id` and `text`; the status' dwReturn
    // keeps the id either way.
    void ReportError(int id, const std::string& text);
    void ReportStatus(int id, const std::string& text);

  private:
    CaptureWindow();
    LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void Teardown();
    std::shared_ptr<ScriptedDriver> ScriptedFor() const;
    bool Connected() const { return connection_.has_value(); }
    bool Capturing() const;

    // window_driver.cpp
    LRESULT Connect(WPARAM index);
    LRESULT Disconnect();
    LRESULT GetDriverText(UINT msg, WPARAM size, LPARAM buffer);
    LRESULT GetDriverCaps(WPARAM size, LPARAM buffer);
    LRESULT GetVideoFormat(WPARAM size, LPARAM buffer);
    LRESULT SetVideoFormat(WPARAM size, LPARAM buffer);
    LRESULT SetPreview(bool on);
    LRESULT SetOverlay(bool on);
    LRESULT SetPreviewRate(WPARAM ms);
    bool OpenFeed(const std::string& sourceId, VideoFormat want, int errorId);
    // Reopens the source at another format or as another source; on failure the previous one
    // is opened again and the error reported.
    bool ChangeSource(const std::string& sourceId, VideoFormat want, bool atCaptureRate = false);
    // The rate a source opens at: the capture's for the ones we generate or grab, and for a
    // camera about to capture (the nearest it offers); else a camera's format's own.
    AVRational OpeningRate(const std::string& sourceId, AVRational wanted,
                           bool atCaptureRate) const;
    void StartTimer();
    void Tick();
    void TickNow();
    void ShowFrame(const SourceFrame& frame);
    VideoFormat CurrentFormat() const;
    bool HasFrames() const;

    // window_records.cpp
    LRESULT GetSequenceSetup(WPARAM size, LPARAM buffer);
    LRESULT SetSequenceSetup(WPARAM size, LPARAM buffer);
    LRESULT GetStatus(WPARAM size, LPARAM buffer);
    LRESULT GetAudioFormat(WPARAM size, LPARAM buffer);
    LRESULT SetAudioFormat(WPARAM size, LPARAM buffer);
    CAPSTATUS CurrentStatus() const;

    // window_files.cpp
    LRESULT SetCaptureFile(LPARAM name);
    LRESULT GetCaptureFile(WPARAM size, LPARAM buffer);
    LRESULT AllocateFile(LPARAM bytes);
    LRESULT SaveAs(LPARAM name);
    LRESULT SaveDib(LPARAM name);
    // A zero-terminated name of the sender's; nullopt (and an error where one applies) when
    // there is none.
    std::optional<std::string> ReadName(LPARAM name, int errorId, const char* what);

    // window_frames.cpp
    LRESULT GrabFrame(bool stopPreview);
    LRESULT EditCopy();
    LRESULT PaletteAuto(WPARAM frames, LPARAM colours);
    LRESULT PaletteManual(WPARAM sampleThisFrame, LPARAM colours);
    // The frame buffer, waiting for a first frame when there is none yet.
    std::optional<SourceFrame> CurrentFrame(int errorId, const char* what);
    // Hands `frame` to the frame callback as DIB rows, when one is registered.
    void CallFrameCallback(const SourceFrame& frame);

    // window_capture.cpp
    LRESULT Sequence(bool toFile);
    // The stream and yield callbacks as the capture calls them.
    CaptureTaps StreamTaps() const;
    LRESULT StopCapture(bool abort);
    LRESULT SingleFrameOpen();
    LRESULT SingleFrame();
    LRESULT SingleFrameClose();
    void DeliverCaptureErrors();
    void FinishCapture();
    // Shows the capture's counts over the preview; between two calls less than half a second
    // apart only when `now` is set.
    void UpdateProgress(bool now = false);
    // Sources we generate or grab ourselves open at the capture rate; a capture reopens them
    // when the rate was changed since.
    static bool PacedAtCaptureRate(const std::string& sourceId);
    AVRational CaptureRate() const;
    void MatchCaptureRate();

    // window_dialogs.cpp
    LRESULT FormatDialog();
    LRESULT SourceDialog();
    LRESULT DisplayDialog();
    LRESULT CompressionDialog();

    struct Connection {
        std::shared_ptr<ScriptedDriver> scripted; // null for the bridge driver
        std::unique_ptr<VideoFeed> feed;          // null for a scripted driver without frames
        std::string sourceId;
        bool failureReported = false;
    };

    HWND hwnd_ = 0;
    int depth_ = 0;          // handlers running (a callback or modal loop may nest them)
    bool destroyed_ = false; // WM_NCDESTROY came; deleted when the last handler returns
    bool ticking_ = false;   // inside the timer's signal
    QPointer<PreviewWidget> widget_;
    std::unique_ptr<QTimer> timer_;
    std::unique_ptr<FrameConverter> converter_;        // grabs, files and the clipboard
    std::unique_ptr<FrameConverter> previewConverter_; // the preview

    CAPERRORCALLBACKA errorCallback_ = nullptr;
    CAPSTATUSCALLBACKA statusCallback_ = nullptr;
    CAPYIELDCALLBACK yieldCallback_ = nullptr;
    CAPVIDEOCALLBACK frameCallback_ = nullptr;
    CAPVIDEOCALLBACK videoStreamCallback_ = nullptr;
    CAPWAVECALLBACK waveStreamCallback_ = nullptr;
    std::vector<std::uint8_t> frameDib_; // reused for the frame callback's rows
    LPARAM userData_ = 0;
    DWORD lastError_ = 0;

    CAPTUREPARMS setup_;
    WAVEFORMATEX audio_;
    std::string captureFile_ = "C:\\CAPTURE.AVI";
    std::uint64_t preallocated_ = 0;
    VideoCodecChoice codec_;
    bool codecChosen_ = false; // by the Compression dialog; else a camera's own codec is kept

    std::optional<Connection> connection_;
    VideoFormat wantFormat_;
    std::string chosenSource_; // the Source dialog's choice; empty for the default
    bool preview_ = false;
    bool overlay_ = false;
    bool scale_ = false;
    POINT scroll_{0, 0};
    UINT previewMs_ = 67;
    std::optional<SourceFrame> frameBuffer_;
    std::int64_t shownNumber_ = -1;

    std::vector<PaletteEntry> palette_;
    std::vector<BgrImage> manualSamples_; // frames sampled for PAL_MANUALCREATE
    int manualColours_ = 0;

    CaptureCounters counters_;
    std::unique_ptr<CaptureSession> session_;
    std::unique_ptr<SingleFrameFile> singleFrame_;
    std::unique_ptr<CaptureInputFilter> inputFilter_;
    std::unique_ptr<FailingFeed> failingFeed_;
    ScriptedFailure scriptedFailure_{};
    bool runningHere_ = false; // a capture runs inside its message, on this stack
    bool captureFailed_ = false; // the file could not take all the capture gave it
    std::chrono::steady_clock::time_point progressShown_; // when the progress was last shown
    bool pendingDisconnect_ = false;                      // asked for while it did
    bool pendingTeardown_ = false;                        // the window was destroyed while it did
    std::int64_t lastSingleFrame_ = -1;
    std::string preallocatedPath_;
    bool capturedOnce_ = false;
    DWORD scriptedElapsed_ = 0;
};

} // namespace glimra::vfw
