/*
 * Checks the bytes of an AVI file from the outside in and stops at the first problem. WalkAvi
 * steps through the RIFF parts and hands the content of each to the recursive Walk, which also
 * notes where the first part keeps its movi list and index. Only when all parts have passed are
 * the index entries compared with the chunks they point to, so those reads rest on bounds already
 * checked.
 */
#include "crashsafe/support/riff_walk.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace glimra::crashsafe {

namespace {

std::uint32_t Le32(const std::uint8_t* p) {
    // The top byte is cast first because shifting a value of 128 or more by 24 would not fit a
    // signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

bool Is(const std::uint8_t* p, const char* tag) {
    return std::memcmp(p, tag, 4) == 0;
}

struct Found {
    std::int64_t moviTag = -1, moviEnd = -1; // the 'movi' tag, the end of the list's data
    std::int64_t idx1 = -1, idx1Size = 0;
    bool hdrl = false;
};

// Walks the chunks of [from, to) and those of the lists in it; empty or the first problem.
std::string Walk(const std::vector<std::uint8_t>& f, std::int64_t from, std::int64_t to,
                 Found* top) {
    for (std::int64_t at = from; at < to;) {
        if (at + 8 > to) return "a chunk header at " + std::to_string(at) + " runs past its list";
        const std::int64_t size = Le32(&f[std::size_t(at)] + 4);
        // Offsets are 64-bit, so a size near 4 GiB cannot wrap. A chunk at 100 with size 5 ends at
        // 113, and its pad byte puts the next one at 114.
        const std::int64_t end = at + 8 + size;
        if (end + (size & 1) > to)
            return "the chunk at " + std::to_string(at) +
                   (end > to ? " runs past its list" : " has no room for its pad byte");
        const std::uint8_t* id = &f[std::size_t(at)];
        if (Is(id, "LIST")) {
            if (size < 4) return "the list at " + std::to_string(at) + " has no type";
            if (top && Is(id + 8, "hdrl")) top->hdrl = true;
            if (top && Is(id + 8, "movi") && top->moviTag < 0) {
                top->moviTag = at + 8;
                top->moviEnd = end;
            }
            // Nested lists get no `top`, so a movi or idx1 deeper down is never taken for the
            // part's own.
            if (auto p = Walk(f, at + 12, end, nullptr); !p.empty()) return p;
        } else if (top && Is(id, "idx1")) {
            top->idx1 = at + 8;
            top->idx1Size = size;
        }
        at = end + (size & 1);
    }
    return {};
}

} // namespace

RiffWalk WalkAvi(const std::vector<std::uint8_t>& f) {
    RiffWalk walk;
    const auto size = std::int64_t(f.size());
    Found first;
    for (std::int64_t part = 0; part < size;) {
        if (part + 12 > size || !Is(&f[std::size_t(part)], "RIFF") ||
            !Is(&f[std::size_t(part)] + 8, part == 0 ? "AVI " : "AVIX")) {
            walk.problem = "no RIFF part at " + std::to_string(part);
            return walk;
        }
        const std::int64_t length = Le32(&f[std::size_t(part)] + 4);
        const std::int64_t end = part + 8 + length;
        if (end + (length & 1) > size) {
            walk.problem = "the RIFF part at " + std::to_string(part) + " runs past the file";
            return walk;
        }
        walk.problem = Walk(f, part + 12, end, part == 0 ? &first : nullptr);
        if (!walk.problem.empty()) return walk;
        part = end + (length & 1);
    }
    // An empty file skips the loop above and is reported here.
    if (!first.hdrl || first.moviTag < 0 || first.idx1 < 0) {
        walk.problem = "the first RIFF part lacks its header list, movi list or idx1 index";
        return walk;
    }
    if (first.idx1Size % 16 != 0) {
        walk.problem = "idx1 holds a part of an entry";
        return walk;
    }
    for (std::int64_t e = first.idx1; e < first.idx1 + first.idx1Size; e += 16) {
        const std::uint8_t* entry = &f[std::size_t(e)];
        // Entry offsets count from the 'movi' tag, not from the file's start: with the tag at
        // 2000, the first chunk has offset 4 and lies at 2004.
        const std::int64_t at = first.moviTag + Le32(entry + 8);
        // The range tests come first, as they keep the two reads after them inside the list.
        if (at < first.moviTag + 4 || at + 8 > first.moviEnd ||
            std::memcmp(&f[std::size_t(at)], entry, 4) != 0 ||
            Le32(&f[std::size_t(at)] + 4) != Le32(entry + 12)) {
            walk.problem = "the idx1 entry at " + std::to_string(e) + " names no chunk of movi";
            return walk;
        }
        if (entry[2] == 'd') ++walk.indexedVideo; // "00dc", "00db"
    }
    return walk;
}

RiffWalk WalkAviFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    return WalkAvi(bytes);
}

} // namespace glimra::crashsafe
