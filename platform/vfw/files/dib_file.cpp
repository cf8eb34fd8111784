/*
 * Lays out a complete 24-bit BMP in memory, headers first and then the rows flipped to bottom-up
 * order, and writes it out through a ReplacingFile. Nothing on disk is touched until the image is
 * built, and the destination changes only at Commit. The error separates a destination that was
 * refused from a write or commit that failed.
 */
#include "vfw/files/dib_file.h"

#include "vfw/files/replacing_file.h"
#include "vfw/vfw.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace glimra::vfw {

namespace {

// Copies in the host's byte order, which is BMP's little-endian order only on a little-endian
// machine. memcpy is used because offsets such as 2 are not aligned for 32 bits.
void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    std::memcpy(out.data() + at, &v, sizeof v);
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so the caller is given one to report.
            if (n == 0) errno = ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool WriteDibFile(const std::string& path, const BgrImage& image, const std::string& guarded,
                  DibError& error) {
    constexpr std::size_t kFileHeader = 14;
    const std::size_t imageBytes = static_cast<std::size_t>(image.stride) * image.height;
    std::vector<std::uint8_t> file(kFileHeader + sizeof(BITMAPINFOHEADER) + imageBytes);
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 2, static_cast<std::uint32_t>(file.size()));
    // The pixels start right after both headers: 14 + 40 = 54.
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
    // With a height of 3, source row 0 goes to row 2 of the file and source row 2 to row 0.
    for (int y = 0; y < image.height; ++y)
        std::memcpy(rows + static_cast<std::size_t>(image.height - 1 - y) * image.stride,
                    image.pixels.data() + static_cast<std::size_t>(y) * image.stride,
                    static_cast<std::size_t>(image.stride));

    std::string why;
    const auto out = ReplacingFile::Begin(path, guarded, why);
    if (!out) {
        error = {true, why};
        return false;
    }
    if (!WriteAll(out->Fd(), file.data(), file.size()) || !out->Commit()) {
        error = {false, std::strerror(errno ? errno : EIO)};
        return false;
    }
    return true;
}

} // namespace glimra::vfw
