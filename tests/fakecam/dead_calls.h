// Calls on a descriptor after it answered ENODEV (its camera unplugged): a client that learnt
// its camera is gone should only close it. With GLIMRA_FAKECAM_DEAD_CALLS naming a file, each
// such call appends "node=NODE call=NAME" to it (NAME: VIDIOC_QBUF and the like, mmap, read).
#pragma once

#include "device.h"

namespace fakecam {

// `call` was answered ENODEV on `fh`; with the device's state held.
void NoteGoneAnswer(FileHandle& fh, const char* call);

} // namespace fakecam
