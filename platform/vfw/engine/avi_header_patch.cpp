#include "vfw/engine/avi_header_patch.h"

#include <cstring>

namespace glimra::vfw::engine {

bool AviHeaderPatch::Apply(DirectWrites& file, std::int64_t end, const std::vector<std::int64_t>& lengths) const {
    auto put = [&file](std::int64_t at, std::uint32_t value) {
        const auto bytes = Le32Bytes(value);
        return file.Patch(at, bytes.data(), bytes.size());
    };
    // The counts first, the sizes last: a reader never finds a size that takes in less than
    // the counts claim.
    std::int64_t videoLength = 0;
    for (std::size_t i = 0; i < layout_.streams.size() && i < lengths.size(); ++i) {
        if (!put(layout_.streams[i].lengthAt, std::uint32_t(lengths[i]))) return false;
        if (layout_.streams[i].video) videoLength = lengths[i];
    }
    // The RIFF part still open: the muxer closes each full one itself and starts the next
    // ('AVIX') right after it.
    std::int64_t part = 0;
    for (;;) {
        std::uint8_t head[4];
        if (!file.ReadAt(part + 4, head, 4)) return false;
        const std::uint32_t size = Le32(head);
        const std::int64_t next = part + 8 + std::int64_t(size) + (size & 1);
        std::uint8_t tags[12];
        if (size == 0 || next + 12 > end || !file.ReadAt(next, tags, 12) ||
            std::memcmp(tags, "RIFF", 4) != 0 || std::memcmp(tags + 8, "AVIX", 4) != 0)
            break;
        part = next;
    }
    if (part == 0) {
        return put(layout_.avihFramesAt, std::uint32_t(videoLength)) &&
               put(layout_.moviListAt + 4, std::uint32_t(end - layout_.MoviTagAt())) &&
               put(4, std::uint32_t(end - 8));
    }
    if (end < part + 24) return true; // the next part's movi list is not in the file yet
    return put(part + 16, std::uint32_t(end - (part + 20))) &&
           put(part + 4, std::uint32_t(end - part - 8));
}

} // namespace glimra::vfw::engine
