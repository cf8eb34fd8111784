/*
 * Builds a whole BMP in memory, writes it to a temporary file beside the target and renames that
 * into place. A failure on the way removes the temporary file and leaves an existing target as it
 * was.
 */
#include "vfw/files/dib_file.h"

#include "vfw/vfw.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace glimra::vfw {

namespace {

// Copied bytewise because the header's fields are unaligned, such as the file size at offset 2.
void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    std::memcpy(out.data() + at, &v, sizeof v);
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool WriteDibFile(const std::string& path, const BgrImage& image, DibError& error) {
    constexpr std::size_t kFileHeader = 14;
    const std::size_t imageBytes = static_cast<std::size_t>(image.stride) * image.height;
    // Starts zeroed, which covers the file header's reserved fields. A 640 x 480 image with a
    // stride of 1920 takes 14 + 40 + 921600 = 921654 bytes.
    std::vector<std::uint8_t> file(kFileHeader + sizeof(BITMAPINFOHEADER) + imageBytes);
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 2, static_cast<std::uint32_t>(file.size()));
    Put32(file, 10, static_cast<std::uint32_t>(kFileHeader + sizeof(BITMAPINFOHEADER)));
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = image.width;
    info.biHeight = image.height; // positive: bottom-up rows
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = static_cast<DWORD>(imageBytes);
    info.biXPelsPerMeter = info.biYPelsPerMeter = 2835; // 72 dpi
    std::memcpy(file.data() + kFileHeader, &info, sizeof info);
    std::uint8_t* rows = file.data() + kFileHeader + sizeof info;
    // Turns the rows over: row 0 of the image goes last, at height - 1.
    for (int y = 0; y < image.height; ++y)
        std::memcpy(rows + static_cast<std::size_t>(image.height - 1 - y) * image.stride,
                    image.pixels.data() + static_cast<std::size_t>(y) * image.stride,
                    static_cast<std::size_t>(image.stride));

    // The process id and counter keep the names of concurrent writers apart, and O_EXCL refuses a
    // name that is already there.
    static std::atomic<unsigned> counter{0};
    const std::string temporary =
        path + ".part" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = {true, std::strerror(errno)};
        return false;
    }
    bool ok = WriteAll(fd, file.data(), file.size());
    // Kept before the close, which may change errno; an error of the close counts if the writing
    // went well.
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    // Both names are in the same directory, so the rename replaces the target in one step.
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        // EIO stands in when a write took nothing and left errno at zero.
        error = {false, std::strerror(saved ? saved : EIO)};
        return false;
    }
    return true;
}

} // namespace glimra::vfw
