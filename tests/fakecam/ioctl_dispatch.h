// Answers one ioctl on a fake camera's descriptor: 0, or -1 with errno set.
#pragma once

#include "device.h"

namespace fakecam {

int Ioctl(FileHandle* fh, int fd, unsigned long request, void* arg);

} // namespace fakecam
