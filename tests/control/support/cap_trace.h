// Traces what reaches the capture windows: every capture message (also those sent to no live
// window) and every change of size of a capture window or of a watched control, one line each:
//   "cap1 WM_CAP_SET_PREVIEWRATE 67 0"       capture windows by creation order; "null" for
//   "null WM_CAP_SET_PREVIEWRATE 67 0"       hwnd 0, "deadN" for a destroyed capture window
//   "cap1 WM_CAP_SET_AUDIOFORMAT 16 {tag=1 ch=1 rate=11025 avg=11025 align=1 bits=8}"
//   "cap1 WM_CAP_FILE_SET_CAPTURE_FILE 0 \"C:\\x.avi\""
//   "create cap1 54000000 0,0 160x120 parent=ctl"
//   "cap1 size 160x120"  "ctl size 152x97"   (client sizes)
#pragma once

#include "win/winapi.h"

#include <map>
#include <string>
#include <vector>

class TWinControl;

namespace glimra::test {

class CapTrace {
  public:
    CapTrace();
    ~CapTrace();
    CapTrace(const CapTrace&) = delete;
    CapTrace& operator=(const CapTrace&) = delete;

    // Names this control's window `label`; with `sizes` its changes of size are traced too.
    void Watch(TWinControl& control, const std::string& label, bool sizes = false);
    // Stops naming the control, before it is destroyed.
    void Forget(TWinControl& control) { watched_.erase(&control); }
    const std::vector<std::string>& Lines() const { return lines_; }
    void Clear() { lines_.clear(); }
    // The handle of capture window `label` ("cap1"), 0 if none had that name.
    HWND Window(const std::string& label) const;
    // How the trace names `hwnd`.
    std::string Label(HWND hwnd) const;

  private:
    // A message that reached no window.
    void Undelivered(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void Created(HWND hwnd, DWORD style, int x, int y, int width, int height, HWND parent);
    void Hooked(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    bool TracesSizes(HWND hwnd) const;

    int hook_ = 0;
    std::vector<std::string> lines_;
    std::map<HWND, std::string> captureWindows_;
    struct Watched {
        std::string label;
        bool sizes;
    };
    std::map<TWinControl*, Watched> watched_;
};

// The setup fields the control writes, as a trace line shows them.
std::string DescribeSetup(const void* record);
// A PCMWAVEFORMAT as a trace line shows it.
std::string DescribeWaveFormat(const void* record);

} // namespace glimra::test
