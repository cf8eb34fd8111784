#include "dead_calls.h"

#include "real_calls.h"

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>

namespace fakecam {

void NoteGoneAnswer(FileHandle& fh, const char* call) {
    if (!fh.toldGone) {
        fh.toldGone = true; // the first answer that tells the client
        return;
    }
    const char* path = std::getenv("GLIMRA_FAKECAM_DEAD_CALLS");
    if (!path || !*path) return;
    char line[512];
    const int length = std::snprintf(line, sizeof line, "node=%s call=%s\n",
                                     fh.device->config.node.c_str(), call);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof line) return;
    const int fd = real::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "fakecam: cannot open %s for the calls on dead descriptors\n", path);
        return;
    }
    if (real::write(fd, line, static_cast<std::size_t>(length)) != length)
        std::fprintf(stderr, "fakecam: the report of calls on dead descriptors to %s is short\n", path);
    real::close(fd);
}

} // namespace fakecam
