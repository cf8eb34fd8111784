/*
 * Adds a line to a report file through the real:: calls, opening and closing it each time;
 * failures only reach stderr.
 */
#include "report_file.h"

#include "real_calls.h"

#include <fcntl.h>

#include <cstdio>

namespace fakecam {

void AppendReportLine(const char* path, const std::string& line, const char* what) {
    const int fd = real::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "fakecam: cannot open %s for %s\n", path, what);
        return;
    }
    // An error (-1) and a partial write both fail this comparison.
    if (real::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        std::fprintf(stderr, "fakecam: %s to %s is short\n", what, path);
    real::close(fd);
}

} // namespace fakecam
