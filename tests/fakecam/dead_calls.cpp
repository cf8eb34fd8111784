/*
 * Marks a handle at its first ENODEV answer; each later one appends a line to the report file,
 * provided the environment variable names one.
 */
#include "dead_calls.h"

#include "report_file.h"

#include <cstdlib>

namespace fakecam {

void NoteGoneAnswer(FileHandle& fh, const char* call) {
    if (!fh.toldGone) {
        fh.toldGone = true; // the first answer that tells the client
        return;
    }
    const char* path = std::getenv("GLIMRA_FAKECAM_DEAD_CALLS");
    if (!path || !*path) return;
    AppendReportLine(path, "node=" + fh.device->config.node + " call=" + call + "\n",
                     "the calls on dead descriptors");
}

} // namespace fakecam
