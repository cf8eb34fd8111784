/*
 * Finds the byte positions of an AVI's header fields by walking its nested chunks. ReadAviLayout
 * walks the top level, ReadHeaderList the hdrl list and ReadStream each strl, all through Walk,
 * whose callback returns false to stop it. The positions are absolute offsets in the buffer, which
 * starts at the file's first byte, so PutLe32 can later write to the same places in the file.
 */
#include "vfw/files/avi_layout.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace glimra::vfw {

namespace {

bool Is(const std::uint8_t* p, const char (&tag)[5]) {
    return std::memcmp(p, tag, 4) == 0;
}

// Calls `each(at, id, dataAt, dataSize)` for the chunks in [from, to) of `data`; a chunk that
// runs past `to` ends the walk. False when `each` returns false.
template <class F>
bool Walk(const std::uint8_t* data, std::int64_t from, std::int64_t to, F&& each) {
    std::int64_t at = from;
    // `each` is also called for a chunk that runs past `to`, so callbacks compare its size
    // themselves before reading its data. Odd sizes are followed by a pad byte: a size of 5 moves
    // on by 14. Positions are 64-bit, so a size near 4 GiB cannot wrap.
    while (at + 8 <= to) {
        const std::uint32_t size = Le32(data + at + 4);
        if (!each(at, data + at, at + 8, std::int64_t(size))) return false;
        at += 8 + std::int64_t(size) + (size & 1);
    }
    return true;
}

// False when a chunk of the list runs past its end: a header written only in part.
bool ReadStream(const std::uint8_t* data, std::int64_t from, std::int64_t to, AviLayout& layout) {
    AviStreamLayout stream;
    bool haveHeader = false;
    const bool whole = Walk(data, from, to, [&](std::int64_t, const std::uint8_t* id, std::int64_t at,
                                                std::int64_t n) {
        if (at + n > to) return false;
        // 48 bytes reach just past dwSampleSize at 44. The strh has to come before the strf, since
        // it tells whether the format is a video one.
        if (Is(id, "strh") && n >= 48) {
            stream.video = Is(data + at, "vids");
            stream.handler = Le32(data + at + 4);
            stream.lengthAt = at + 32;
            stream.sampleSize = Le32(data + at + 44);
            haveHeader = true;
        } else if (Is(id, "strf") && haveHeader && stream.video && n >= 20) {
            stream.compression = Le32(data + at + 16);
        }
        return true;
    });
    // Added even when the list is cut short; ReadAviLayout then clears the streams.
    if (haveHeader) layout.streams.push_back(stream);
    return whole;
}

bool ReadHeaderList(const std::uint8_t* data, std::int64_t from, std::int64_t to,
                    AviLayout& layout) {
    return Walk(data, from, to, [&](std::int64_t, const std::uint8_t* id, std::int64_t at,
                                    std::int64_t n) {
        if (at + n > to) return false;
        if (Is(id, "avih") && n >= 20) layout.avihFramesAt = at + 16;
        if (Is(id, "LIST") && n >= 4 && Is(data + at, "strl"))
            return ReadStream(data, at + 4, at + n, layout);
        return true;
    });
}

} // namespace

std::optional<AviLayout> ReadAviLayout(const std::uint8_t* data, std::size_t size) {
    const auto end = std::int64_t(size);
    if (end < 12 || !Is(data, "RIFF") || !Is(data + 8, "AVI ")) return std::nullopt;
    AviLayout layout;
    bool headerRead = false;
    Walk(data, 12, end, [&](std::int64_t chunk, const std::uint8_t* id, std::int64_t at,
                            std::int64_t n) {
        if (!Is(id, "LIST") || at + 4 > end) return true;
        // Tested before any size check, as an unfinished file's movi size means nothing. Returning
        // false here ends the walk because the list is found, not because of an error.
        if (Is(data + at, "movi")) {
            layout.moviListAt = chunk;
            return false;
        }
        if (Is(data + at, "hdrl") && !headerRead && at + n <= end) {
            headerRead = ReadHeaderList(data, at + 4, at + n, layout);
            if (!headerRead) layout.streams.clear();
        }
        return true;
    });
    if (!headerRead || layout.moviListAt < 0 || layout.avihFramesAt < 0 || layout.streams.empty())
        return std::nullopt;
    return layout;
}

bool PutLe32(int fd, std::int64_t at, std::uint32_t value) {
    const auto bytes = Le32Bytes(value);
    for (;;) {
        const ssize_t n = ::pwrite(fd, bytes.data(), 4, at);
        if (n == 4) return true;
        if (n < 0 && errno == EINTR) continue;
        // A short write sets no errno, so one is supplied for the caller's message.
        if (n >= 0) errno = ENOSPC;
        return false;
    }
}

} // namespace glimra::vfw
