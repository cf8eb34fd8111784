/*
 * Runs the ffprobe command on a file through a pipe, gathers its key=value output and fills a
 * ProbedVideo from it; a number whose line is absent stays 0, as does one given as text such as
 * N/A.
 */
#include "widgets/support/file_probe.h"

#include <cstdio>
#include <sstream>

namespace glimra::widgets_testing {

ProbedVideo ProbeVideo(const std::string& path) {
    const std::string command =
        "ffprobe -v error -count_packets -select_streams v:0 -show_entries "
        "stream=codec_name,width,height,nb_frames,nb_read_packets -of default=noprint_wrappers=1 '" +
        path + "' 2>/dev/null";
    ProbedVideo video;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return video;
    std::string out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    // pclose stands first so that the pipe is closed even when nothing was read. Only exit status
    // 0 together with some output counts as opened.
    video.opened = pclose(pipe) == 0 && !out.empty();
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        // "width=640" splits into "width" and "640".
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "codec_name") video.codec = value;
        if (key == "width") video.width = std::atoi(value.c_str());
        if (key == "height") video.height = std::atoi(value.c_str());
        if (key == "nb_frames") video.chunks = std::atoi(value.c_str());
        if (key == "nb_read_packets") video.pictures = std::atoi(value.c_str());
    }
    return video;
}

} // namespace glimra::widgets_testing
