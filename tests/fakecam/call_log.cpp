/*
 * Turns one stream ioctl into a line of text, such as "node=/dev/video0 VIDIOC_REQBUFS 4", and
 * passes it to AppendReportLine with the path taken from the environment. The request code decides
 * which struct call.arg is read as. The argument is read as it stands at this moment, so the
 * logged values are the granted ones only if the call has been handled first.
 */
#include "call_log.h"

#include "report_file.h"

#include <cstdio>
#include <cstdlib>

namespace fakecam {

void LogCall(const IoctlCall& call) {
    const char* path = std::getenv("GLIMRA_FAKECAM_CALL_LOG");
    if (!path || !*path) return;
    char what[96];
    int length = 0;
    switch (call.request) {
    case VIDIOC_S_FMT: {
        const auto& pix = static_cast<const v4l2_format*>(call.arg)->fmt.pix;
        // The code holds its first character in the lowest byte, so shifting upwards spells it in
        // reading order; the closing 0 ends the string for %s.
        const char fourcc[5] = {char(pix.pixelformat), char(pix.pixelformat >> 8),
                                char(pix.pixelformat >> 16), char(pix.pixelformat >> 24), 0};
        length = std::snprintf(what, sizeof what, "VIDIOC_S_FMT %s %ux%u", fourcc, pix.width,
                               pix.height);
        break;
    }
    case VIDIOC_S_PARM: {
        const auto& tpf = static_cast<const v4l2_streamparm*>(call.arg)->parm.capture.timeperframe;
        length = std::snprintf(what, sizeof what, "VIDIOC_S_PARM %u/%u", tpf.numerator,
                               tpf.denominator);
        break;
    }
    case VIDIOC_REQBUFS:
        length = std::snprintf(what, sizeof what, "VIDIOC_REQBUFS %u",
                               static_cast<const v4l2_requestbuffers*>(call.arg)->count);
        break;
    case VIDIOC_STREAMON:
        length = std::snprintf(what, sizeof what, "VIDIOC_STREAMON");
        break;
    case VIDIOC_STREAMOFF:
        length = std::snprintf(what, sizeof what, "VIDIOC_STREAMOFF");
        break;
    case VIDIOC_DQBUF:
        length = std::snprintf(what, sizeof what, "VIDIOC_DQBUF sequence=%u",
                               static_cast<const v4l2_buffer*>(call.arg)->sequence);
        break;
    default:
        return;
    }
    // snprintf returns the length it needed, so 96 or more means the text was cut; such a line is
    // dropped, not logged in part.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof what) return;
    AppendReportLine(path, "node=" + call.device->config.node + " " + what + "\n", "the call log");
}

} // namespace fakecam
