// Traces what reaches the capture windows: every capture message (also those sent to no live
// window) and every change of size of a capture window or of a watched control, one line each:
//   "cap1 WM_CAP_SET_PREVIEWRATE 67 0"       capture windows by creation order; "null" for
//   "null WM_CAP_SET_PREVIEWRATE 67 0"       hwnd 0, "deadN" for a destroyed capture window
//   "cap1 WM_CAP_SET_AUDIOFORMAT 16 {tag=1 ch=1 rate=11025 avg=11025 align=1 bits=8}"
//   "cap1 WM_CAP_FILE_SET_CAPTURE_FILE 0 \"C:\\x.avi\""
//   "create cap1 54000000 0,0 160x120 parent=ctl"
//   "cap1 size 160x120"  "ctl size 152x97"   (client sizes)
#pragma once

#include "vfw/vfw.h"
#include "win/winapi.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class TWinControl;

namespace glimra::test {

// One capture message as it was sent.
struct CapMessage {
    HWND hwnd = 0;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    // The name passed by the file messages, as it stood when the message was sent.
    std::string text;
    // The sequence setup as WM_CAP_SET_SEQUENCE_SETUP carried it.
    std::optional<CAPTUREPARMS> setup;
    // What ran alongside the message, taken by the trace's probe when it was sent.
    std::string note;
};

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
    // Every capture message that reached a window, in order.
    const std::vector<CapMessage>& Messages() const { return messages_; }
    // "WM_CAP_SET_PREVIEWRATE(62)" for each of Messages(): the name and wParam.
    std::vector<std::string> Calls() const;
    // The messages with this id, in order.
    std::vector<CapMessage> Of(UINT msg) const;
    void Clear() {
        lines_.clear();
        messages_.clear();
    }

    // Runs when each capture message is sent (before the window handles it); its result is
    // kept as the message's note.
    std::function<std::string(const HookedMessage&)> probe;
    // Runs when each capture message has returned (or reached no window).
    std::function<void(const HookedMessage&)> onReturn;
    // The handle of capture window `label` ("cap1"), 0 if none had that name.
    HWND Window(const std::string& label) const;
    // How the trace names `hwnd`.
    std::string Label(HWND hwnd) const;

  private:
    // A message that reached no window.
    void Undelivered(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void Created(HWND hwnd, DWORD style, int x, int y, int width, int height, HWND parent);
    void Hooked(const HookedMessage& m);
    bool TracesSizes(HWND hwnd) const;

    int hook_ = 0;
    std::vector<std::string> lines_;
    std::vector<CapMessage> messages_;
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
// "WM_CAP_SET_PREVIEWRATE(62)".
std::string Line(UINT msg, WPARAM wParam);

} // namespace glimra::test
