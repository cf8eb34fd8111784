// The window's status record (GET_STATUS), read from the jobs that hold each part of it.
// Window thread only.
#pragma once

#include "vfw/vfw.h"
#include "vfw/window/callbacks.h"
#include "vfw/window/capture_file.h"
#include "vfw/window/connection.h"
#include "vfw/window/frame_store.h"
#include "vfw/window/lifecycle.h"
#include "vfw/window/preview.h"
#include "vfw/window/sequence_capture.h"

namespace glimra::vfw {

class StatusRecord {
  public:
    StatusRecord(const HWND& hwnd, const Lifecycle& lifecycle, const WindowCallbacks& callbacks,
                 const DriverConnection& connection, const Preview& preview,
                 const FrameStore& frames, const SequenceCapture& capture, const CaptureFile& file)
        : hwnd_(hwnd), lifecycle_(lifecycle), callbacks_(callbacks), connection_(connection),
          preview_(preview), frames_(frames), capture_(capture), file_(file) {}

    CAPSTATUS Read() const;
    // Into the sender's buffer of `size` bytes, at least a whole record.
    LRESULT Out(WPARAM size, LPARAM buffer) const;

  private:
    const HWND& hwnd_;
    const Lifecycle& lifecycle_;
    const WindowCallbacks& callbacks_;
    const DriverConnection& connection_;
    const Preview& preview_;
    const FrameStore& frames_;
    const SequenceCapture& capture_;
    const CaptureFile& file_;
};

} // namespace glimra::vfw
