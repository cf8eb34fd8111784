// Where an AVI's header keeps its sizes and counts, read from the header's own chunks, and the
// 32-bit fields written in place. Internal to platform/vfw.
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace glimra::vfw {

struct AviStreamLayout {
    bool video = false;
    std::int64_t lengthAt = -1;  // strh dwLength
    std::uint32_t sampleSize = 0; // strh dwSampleSize: 0 counts chunks, else bytes per sample
    std::uint32_t handler = 0;    // strh fccHandler
    std::uint32_t compression = 0; // video: strf biCompression
};

struct AviLayout {
    std::int64_t moviListAt = -1;   // the 'LIST' of the first movi list
    std::int64_t avihFramesAt = -1; // avih dwTotalFrames
    std::vector<AviStreamLayout> streams;
    // The movi list's data starts after its 'movi' tag; index offsets count from that tag.
    std::int64_t MoviTagAt() const { return moviListAt + 8; }
    std::int64_t MoviDataAt() const { return moviListAt + 12; }
};

// The layout of the first `size` bytes of a file; nullopt unless they hold an AVI's RIFF header,
// its header list with every stream's strh, each chunk of them within its list (a header written
// only in part is none), and the start of its movi list. Sizes of the RIFF
// and the movi list are not looked at: an unfinished file has none.
std::optional<AviLayout> ReadAviLayout(const std::uint8_t* data, std::size_t size);

inline std::uint32_t Le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
inline std::array<std::uint8_t, 4> Le32Bytes(std::uint32_t value) {
    return {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
            std::uint8_t(value >> 24)};
}
// Writes `value` little-endian at `at`; false with errno set when it did not go in whole.
bool PutLe32(int fd, std::int64_t at, std::uint32_t value);

constexpr std::uint32_t FourCc(const char (&t)[5]) {
    return std::uint32_t(std::uint8_t(t[0])) | std::uint32_t(std::uint8_t(t[1])) << 8 |
           std::uint32_t(std::uint8_t(t[2])) << 16 | std::uint32_t(std::uint8_t(t[3])) << 24;
}

} // namespace glimra::vfw
