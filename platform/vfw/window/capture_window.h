// The capture window: its message table over one object per job, and its lifecycle.
// Internal to platform/vfw. Each job's handlers live in a file of their own (window_*.cpp);
// everything here runs on the window's thread.
#pragma once

#include "vfw/vfw.h"
#include "vfw/window/callbacks.h"
#include "vfw/window/capture_file.h"
#include "vfw/window/connection.h"
#include "vfw/window/frame_store.h"
#include "vfw/window/lifecycle.h"
#include "vfw/window/preview.h"
#include "vfw/window/sequence_capture.h"

#include <optional>
#include <string>

namespace glimra::vfw {

// A message of the extension (vfw/capture_ext.h).
bool IsExtensionMessage(UINT msg);

class CaptureWindow {
  public:
    // Creates the window; 0 when the window layer refuses (no such parent).
    static HWND Create(const char* name, DWORD style, int x, int y, int width, int height,
                       HWND parent);

    HWND Handle() const { return hwnd_; }
    // The error callback, when one is registered, gets `id` and `text`; the status' dwReturn
    // keeps the id either way.
    void ReportError(int id, const std::string& text) { callbacks_.Error(hwnd_, id, text); }
    void ReportStatus(int id, const std::string& text) { callbacks_.Status(hwnd_, id, text); }

    // Held by the window's procedure alone: the window layer deletes it with the window's
    // record, after the outermost message to it has returned.
    ~CaptureWindow() = default;

  private:
    CaptureWindow() = default;
    LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);
    // A message sent from another thread (a capture's worker): carried to the window's thread
    // when it ends the capture, else refused.
    LRESULT FromOtherThread(UINT msg);
    // WM_DESTROY: ends the driver and a capture on the worker now; a capture here ends first.
    void Teardown();
    // Lets go of the driver, the capture and the callbacks.
    void Release();
    // A capture runs or a single-frame file is open. A capture on the worker that has ended
    // is finished first, so the window takes commands as soon as the status says it is over.
    bool Capturing();
    CaptureFile::Reporter Reporter() {
        return [this](int id, const std::string& text) { ReportError(id, text); };
    }

    // window_driver.cpp
    LRESULT Connect(WPARAM index);
    LRESULT Disconnect();
    // Closes the driver with no capture left, the preview cleared.
    void DropDriver();
    LRESULT GetDriverText(UINT msg, WPARAM size, LPARAM buffer);
    LRESULT GetDriverCaps(WPARAM size, LPARAM buffer);
    LRESULT GetVideoFormat(WPARAM size, LPARAM buffer);
    LRESULT SetVideoFormat(WPARAM size, LPARAM buffer);
    // Reopens the source at another format or as another source; on failure the previous one
    // is opened again and the error reported.
    bool ChangeSource(const std::string& sourceId, VideoFormat want, bool forCapture = false);
    // The feed changed: frames of the last one are not shown or grabbed again.
    void FeedChanged();
    void StartTimer();
    void Tick();
    void ShowFrame(const SourceFrame& frame);

    // window_records.cpp
    LRESULT GetStatus(WPARAM size, LPARAM buffer);
    LRESULT GetAudioFormat(WPARAM size, LPARAM buffer);
    LRESULT SetAudioFormat(WPARAM size, LPARAM buffer);
    CAPSTATUS CurrentStatus() const;

    // window_files.cpp
    LRESULT SaveDib(LPARAM name);

    // window_frames.cpp
    LRESULT GrabFrame(bool stopPreview);
    LRESULT EditCopy();
    LRESULT PaletteAuto(WPARAM frames, LPARAM colours);
    LRESULT PaletteManual(WPARAM sampleThisFrame, LPARAM colours);
    // Hands `frame` to the frame callback as DIB rows, when one is registered.
    void CallFrameCallback(const SourceFrame& frame);

    // window_capture.cpp
    LRESULT Sequence(bool toFile);
    LRESULT StopCapture(bool abort);
    LRESULT SingleFrameOpen();
    LRESULT SingleFrame();
    LRESULT SingleFrameClose();
    void DeliverCaptureErrors();
    // Tells one of the capture's errors, noting a file that could not take it all and a
    // source's failure (told once).
    void ReportCaptureError(const CaptureError& error);
    // Finishes the capture's file, then tells the callbacks (which may end the window).
    void FinishCapture();
    // The end of a capture of this message: finished, then what was asked meanwhile (a
    // disconnect, the window's end) is done.
    void FinishCaptureHere();
    void UpdateProgress(bool now = false);

    // window_dialogs.cpp
    LRESULT FormatDialog();
    LRESULT SourceDialog();
    LRESULT DisplayDialog();
    LRESULT CompressionDialog();

    // window_extension.cpp
    LRESULT Extension(UINT msg, WPARAM wParam, LPARAM lParam);

    HWND hwnd_ = 0;
    Lifecycle lifecycle_;
    WindowCallbacks callbacks_;
    DriverConnection connection_;
    Preview preview_;
    FrameStore frames_;
    SequenceCapture capture_;
    CaptureFile file_;
};

} // namespace glimra::vfw
