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
#include "vfw/window/window_context.h"

namespace glimra::vfw {

class StatusRecord {
  public:
    StatusRecord(const WindowContext& window, const WindowCallbacks& callbacks,
                 const DriverConnection& connection, const Preview& preview,
                 const FrameStore& frames, const SequenceCapture& capture, const CaptureFile& file)
        : window_(window), callbacks_(callbacks), connection_(connection), preview_(preview),
          frames_(frames), capture_(capture), file_(file) {}

    CAPSTATUS Read() const;
    // GET_STATUS, a driver connected: into the sender's buffer of `size` bytes, at least a
    // whole record. A capture its worker ended is finished first, its errors told, so that no
    // status reads as ended before its errors do; a callback that ended the driver or the
    // window meanwhile refuses it.
    LRESULT Out(WPARAM size, LPARAM buffer) const;

  private:
    const WindowContext& window_;
    const WindowCallbacks& callbacks_;
    const DriverConnection& connection_;
    const Preview& preview_;
    const FrameStore& frames_;
    const SequenceCapture& capture_;
    const CaptureFile& file_;
};

} // namespace glimra::vfw
