// The stream calls a client made, for a test that must tell whether a camera was restarted and
// which frames it handed out.
#pragma once

#include "ioctl_call.h"

namespace fakecam {

// With GLIMRA_FAKECAM_CALL_LOG naming a file: appends one line for a call that succeeded, when it
// is one that sets up or runs the stream, "node=NODE CALL" with what it settled:
//   VIDIOC_S_FMT FOURCC WxH, VIDIOC_S_PARM N/D (the frame interval granted), VIDIOC_REQBUFS N,
//   VIDIOC_STREAMON, VIDIOC_STREAMOFF, VIDIOC_DQBUF sequence=S.
// Does nothing otherwise.
void LogCall(const IoctlCall& call);

} // namespace fakecam
