// The driver's dialogs the window opens: Format, Source, Display and Compression, each
// applying what was chosen to the job that keeps it. Window thread only.
#pragma once

#include "vfw/window/connection.h"
#include "vfw/window/sequence_capture.h"
#include "vfw/window/window_context.h"

namespace glimra::vfw {

class WindowDialogs {
  public:
    WindowDialogs(const WindowContext& window, DriverConnection& connection,
                  SequenceCapture& capture)
        : window_(window), connection_(connection), capture_(capture) {}

    // DLG_VIDEOFORMAT, DLG_VIDEOSOURCE, DLG_VIDEODISPLAY and DLG_VIDEOCOMPRESSION, once the
    // window has let them through with a driver connected. The window or its driver may have
    // ended while a dialog was open: that answers FALSE.
    LRESULT Format();
    LRESULT Source();
    LRESULT Display();
    LRESULT Compression();

  private:
    const WindowContext& window_;
    DriverConnection& connection_;
    SequenceCapture& capture_;
};

} // namespace glimra::vfw
