// The floor of bench/run's camera jobs: DQBUF, write the frame's bytes to the file, QBUF, and
// nothing else (no container, no sync). Prints the frames and bytes written.
//   floor_capture --device /dev/video0 --format yuyv|mjpeg --size WxH --fps N --frames N --out F
#include "bench/floor_camera.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

int Fail(const std::string& what) {
    std::fprintf(stderr, "floor_capture: %s\n", what.c_str());
    return 1;
}

// write may take only part of the data: if 400000 of 614400 bytes go out, the next round starts at
// the remaining 214400. An interrupted call is repeated, and a write that takes nothing counts as
// failure.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        length -= std::size_t(n);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> options;
    for (int i = 1; i + 1 < argc; i += 2) options[argv[i]] = argv[i + 1];
    // Fallbacks are text, so defaults pass through the same parsing and checks as values from the
    // command line.
    auto option = [&](const char* name, const char* fallback) {
        const auto it = options.find(name);
        return it == options.end() ? std::string(fallback) : it->second;
    };
    const std::string format = option("--format", "yuyv");
    int width = 0, height = 0;
    // Both numbers must be read: "640" alone matches one and is refused.
    if (std::sscanf(option("--size", "640x480").c_str(), "%dx%d", &width, &height) != 2 ||
        width <= 0 || height <= 0)
        return Fail("--size takes WxH");
    if (format != "yuyv" && format != "mjpeg") return Fail("--format takes yuyv or mjpeg");
    const int fps = std::atoi(option("--fps", "30").c_str());
    const long frames = std::atol(option("--frames", "300").c_str());
    // Zero frames is allowed: the camera is still started and stopped, and the file stays empty.
    if (fps < 1 || frames < 0) return Fail("--fps must be at least 1, --frames at least 0");
    const std::string out = option("--out", "/tmp/floor.raw");

    const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) return Fail(out + ": " + std::strerror(errno));
    long long bytes = 0;
    std::string why;
    {
        // The block ends the camera's life, streaming and mappings included, before the file is
        // closed and the result printed.
        glimra::bench::FloorCamera camera;
        if (!camera.Start(option("--device", "/dev/video0"),
                          format == "yuyv" ? V4L2_PIX_FMT_YUYV : V4L2_PIX_FMT_MJPEG, width,
                          height, fps, 4, why))
            return Fail(why);
        for (long k = 0; k < frames; ++k) {
            std::size_t length = 0;
            const std::uint8_t* data = camera.Next(length, why);
            if (!data) return Fail(why);
            // Written straight from the mapped buffer, which is why the buffer goes back to the
            // driver only after the whole frame is out.
            if (!WriteAll(file, data, length)) return Fail(out + ": " + std::strerror(errno));
            bytes += (long long)length;
            if (!camera.Requeue(why)) return Fail(why);
        }
    }
    // An error from earlier writes may be reported only at close, so the counts are printed after
    // it has succeeded.
    if (::close(file) != 0) return Fail(out + ": " + std::strerror(errno));
    std::printf("frames=%ld bytes=%lld\n", frames, bytes);
    return 0;
}
