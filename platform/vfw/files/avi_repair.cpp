/*
 * Rebuilds the index, counts and sizes of an AVI whose writing stopped early. ReadLayout finds the
 * header fields and ScanMovi walks the chunks on disk, gathering index entries and totals;
 * FinishCaptureFile then cuts the file after the last whole chunk, appends the index and patches
 * the header. WriteRepairedCopy scans the source to learn how much to copy and finishes the copy,
 * so the source is only read. Reason turns errno into text, so it has to follow the failed call
 * directly.
 */
#include "vfw/files/avi_repair.h"

#include "vfw/files/avi_layout.h"
#include "vfw/files/file_copy.h"
#include "vfw/vfw.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <unistd.h>
#include <vector>

namespace glimra::vfw {

namespace {

// The header never takes more than this; FFmpeg's with its OpenDML room is a few KiB a stream.
constexpr std::int64_t kLongestHeader = 1 << 20;
constexpr std::uint32_t kKeyFrame = 0x10; // AVIIF_KEYFRAME

std::optional<AviLayout> ReadLayout(int fd, std::int64_t size) {
    std::vector<std::uint8_t> head(std::size_t(std::clamp<std::int64_t>(size, 0, kLongestHeader)));
    std::size_t got = 0;
    // pread may return less than asked for, so it is repeated; an error or the end of the file
    // stops it, and the layout is judged by the bytes read so far.
    while (got < head.size()) {
        const ssize_t n = ::pread(fd, head.data() + got, head.size() - got, off_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += std::size_t(n);
    }
    return ReadAviLayout(head.data(), got);
}

// Codecs whose every frame decodes alone; the frames of others cannot be told apart without
// decoding, so only their first is marked.
bool IntraOnly(const AviStreamLayout& stream) {
    // 0 is BI_RGB, uncompressed pixels.
    static const std::uint32_t kIntra[] = {0,
                                           FourCc("MJPG"), FourCc("mjpg"), FourCc("DIB "),
                                           FourCc("RGB "), FourCc("FFV1"), FourCc("HFYU"),
                                           FourCc("FFVH"), FourCc("ULRG"), FourCc("ULRA"),
                                           FourCc("ULY0"), FourCc("ULY2"), FourCc("ULY4"),
                                           FourCc("ULH0"), FourCc("ULH2"), FourCc("ULH4")};
    return std::find(std::begin(kIntra), std::end(kIntra), stream.compression) != std::end(kIntra);
}

struct IndexEntry {
    std::uint32_t id, flags, offset, size;
};

struct Scan {
    std::int64_t end = 0; // after the last whole chunk and its pad byte, written or not
    std::vector<IndexEntry> entries;
    FinishedCounts counts;
    std::vector<std::int64_t> chunks, bytes; // per stream
};

// The stream a chunk id names ("01wb" is stream 1), or -1.
int StreamOf(std::uint32_t id, std::size_t streams) {
    // The id was read little-endian, so its first character is the lowest byte: "01wb" gives a = 0
    // and b = 1.
    const int a = int(id & 0xFF) - '0', b = int((id >> 8) & 0xFF) - '0';
    if (a < 0 || a > 9 || b < 0 || b > 9) return -1;
    if (!std::isalpha(int((id >> 16) & 0xFF)) || !std::isalpha(int(id >> 24))) return -1;
    const int stream = a * 10 + b;
    return std::size_t(stream) < streams ? stream : -1;
}

// The whole chunks of the first movi list, up to the first that is cut short or is no chunk.
Scan ScanMovi(int fd, const AviLayout& layout, std::int64_t size) {
    Scan scan;
    scan.chunks.assign(layout.streams.size(), 0);
    scan.bytes.assign(layout.streams.size(), 0);
    std::int64_t at = layout.MoviDataAt();
    // With no whole chunk the end stays at the start of the movi data, or at the file's end if
    // that comes first.
    scan.end = std::min(at, size);
    while (at + 8 <= size) {
        std::uint8_t head[8];
        if (::pread(fd, head, 8, at) != 8) break;
        const std::uint32_t id = Le32(head), length = Le32(head + 4);
        const std::int64_t next = at + 8 + std::int64_t(length) + (length & 1);
        if (at + 8 + std::int64_t(length) > size) break; // cut short
        // This also keeps the offsets and the movi size within the 32-bit fields they are written
        // to.
        if (next - layout.MoviTagAt() > INT32_MAX) break; // past what a first part holds
        // "ix" and "JUNK" chunks name no stream: they are stepped over and stay in the file, but
        // get no index entry and count for nothing.
        const int stream = StreamOf(id, layout.streams.size());
        if (stream >= 0) {
            const AviStreamLayout& s = layout.streams[std::size_t(stream)];
            // Audio and intra-only video chunks are key frames unless empty; for other codecs just
            // the first video chunk counted is marked.
            const bool key = !s.video || IntraOnly(s) ? length > 0 : scan.counts.videoChunks == 0;
            // Offsets count from the 'movi' tag, so a chunk right at the start of the data has
            // offset 4.
            scan.entries.push_back({id, key ? kKeyFrame : 0,
                                    std::uint32_t(at - layout.MoviTagAt()), length});
            ++scan.chunks[std::size_t(stream)];
            scan.bytes[std::size_t(stream)] += length;
            if (s.video)
                ++scan.counts.videoChunks;
            else
                scan.counts.audioBytes += length;
        } else if (!(std::memcmp(head, "ix", 2) == 0 || std::memcmp(head, "JUNK", 4) == 0)) {
            break; // not a chunk: zeros of space set aside, or the end of what was written
        }
        at = next;
        scan.end = next;
    }
    return scan;
}

std::string Reason(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

std::string FinishCaptureFile(int fd, std::int64_t end, FinishedCounts& counts) {
    const auto layout = ReadLayout(fd, end);
    if (!layout) return "it holds no AVI header";
    const Scan scan = ScanMovi(fd, *layout, end);
    // An 8-byte chunk header and 16 bytes an entry: 3 chunks make 56 bytes.
    std::vector<std::uint8_t> index(8 + 16 * scan.entries.size());
    std::memcpy(index.data(), "idx1", 4);
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) index[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    put(4, std::uint32_t(16 * scan.entries.size()));
    for (std::size_t i = 0; i < scan.entries.size(); ++i) {
        const IndexEntry& e = scan.entries[i];
        put(8 + 16 * i, e.id);
        put(12 + 16 * i, e.flags);
        put(16 + 16 * i, e.offset);
        put(20 + 16 * i, e.size);
    }
    // Only what follows the last whole chunk goes (a pad byte never written comes back as the
    // zero it is); the index then takes its place.
    if (::ftruncate(fd, off_t(scan.end)) != 0) return Reason("cutting off its unfinished end");
    // A partial write goes on from where it stopped; one that writes nothing is reported as a full
    // disk.
    for (std::size_t done = 0; done < index.size();) {
        const ssize_t n =
            ::pwrite(fd, index.data() + done, index.size() - done, off_t(scan.end) + off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return Reason("writing its index");
        }
        done += std::size_t(n);
    }
    const std::int64_t fileEnd = scan.end + std::int64_t(index.size());
    for (std::size_t i = 0; i < layout->streams.size(); ++i) {
        const AviStreamLayout& s = layout->streams[i];
        // A stream with a sample size of 4 and 4800 bytes has length 1200; with sample size 0 its
        // length is its number of chunks, empty ones included.
        const std::int64_t length =
            s.sampleSize ? scan.bytes[i] / s.sampleSize : scan.chunks[i];
        if (!PutLe32(fd, s.lengthAt, std::uint32_t(length))) return Reason("writing its counts");
    }
    // The movi size counts from its tag, 8 bytes into the list, and the RIFF size leaves out its
    // own first 8 bytes: a file of 1000 bytes gets 992. The RIFF size goes last, once the index
    // and the other fields are written.
    if (!PutLe32(fd, layout->avihFramesAt, std::uint32_t(scan.counts.videoChunks)) ||
        !PutLe32(fd, layout->moviListAt + 4, std::uint32_t(scan.end - layout->MoviTagAt())) ||
        !PutLe32(fd, 4, std::uint32_t(fileEnd - 8)))
        return Reason("writing its sizes");
    // Set on success alone; after an error the caller's counts are as they were.
    counts = scan.counts;
    return {};
}

bool CaptureFileFinished(int fd, std::int64_t size) {
    std::uint8_t head[12];
    if (size < 12 || ::pread(fd, head, 12, 0) != 12) return false;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "AVI ", 4) != 0) return false;
    const std::int64_t riffEnd = 8 + std::int64_t(Le32(head + 4));
    // A size left at zero gives riffEnd 8, so the file counts as unfinished, as does one whose
    // RIFF part reaches past its end.
    if (riffEnd <= 12 || riffEnd > size) return false;
    for (std::int64_t at = 12; at + 8 <= riffEnd;) {
        std::uint8_t chunk[8];
        if (::pread(fd, chunk, 8, at) != 8) return false;
        if (std::memcmp(chunk, "idx1", 4) == 0) return true;
        const std::uint32_t length = Le32(chunk + 4);
        at += 8 + std::int64_t(length) + (length & 1);
    }
    return false;
}

std::string WriteRepairedCopy(int from, std::int64_t size, int to, int& errorId) {
    // Set before anything is tried, so it holds an id even on success; the returned text tells
    // whether there was an error.
    errorId = IDS_CAP_CANTOPEN;
    const auto layout = ReadLayout(from, size);
    if (!layout) return "it holds no captured AVI data";
    // The scan's end may lie one past the source when the last pad byte was never written: with
    // 1001 bytes and an end of 1002, 1001 are copied and the truncation in FinishCaptureFile adds
    // the zero.
    const std::int64_t whole = std::min(ScanMovi(from, *layout, size).end, size);
    int err = 0;
    std::string why;
    FinishedCounts counts;
    if (!CopyBytes(from, to, whole, err)) {
        // Both Reason and the choice of errorId below read errno, so the copy's error is put
        // there.
        errno = err;
        why = Reason("copying its chunks");
    } else {
        why = FinishCaptureFile(to, whole, counts);
    }
    if (why.empty()) return {};
    errorId = errno == ENOSPC || errno == EDQUOT || errno == EFBIG ? IDS_CAP_NODISKSPACE
                                                                   : IDS_CAP_WRITEERROR;
    return why;
}

} // namespace glimra::vfw
