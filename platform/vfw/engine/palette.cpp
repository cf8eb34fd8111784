/*
 * Builds a palette by median cut: sampled pixels are gathered in one vector, the box with the
 * widest channel range is split at its median until there are enough boxes, and each box yields
 * its average colour. Boxes are iterator ranges into that vector, so it must not grow once the
 * first box exists.
 */
#include "vfw/engine/palette.h"

#include <algorithm>
#include <array>

namespace glimra::vfw {

namespace {

using Colour = std::array<std::uint8_t, 3>; // b, g, r

struct Box {
    std::vector<Colour>::iterator begin, end;
    int channel = 0; // the channel with the widest range
    int range = 0;
};

// The range must not be empty, as the extremes are dereferenced. On a tie the earlier channel
// wins, in the order blue, green, red.
Box MakeBox(std::vector<Colour>::iterator begin, std::vector<Colour>::iterator end) {
    Box box{begin, end};
    for (int c = 0; c < 3; ++c) {
        auto [lo, hi] = std::minmax_element(
            begin, end, [c](const Colour& a, const Colour& b) { return a[c] < b[c]; });
        const int range = (*hi)[c] - (*lo)[c];
        if (range > box.range) {
            box.range = range;
            box.channel = c;
        }
    }
    return box;
}

} // namespace

std::vector<PaletteEntry> MedianCutPalette(const std::vector<BgrImage>& frames, int colours) {
    std::vector<Colour> pixels;
    for (const BgrImage& frame : frames) {
        // Every second pixel of every second row is plenty for a palette.
        for (int y = 0; y < frame.height; y += 2) {
            const std::uint8_t* row =
                frame.pixels.data() + static_cast<std::size_t>(y) * frame.stride;
            for (int x = 0; x < frame.width; x += 2)
                pixels.push_back({row[3 * x], row[3 * x + 1], row[3 * x + 2]});
        }
    }
    std::vector<PaletteEntry> palette;
    if (pixels.empty() || colours < 1) return palette;
    std::vector<Box> boxes{MakeBox(pixels.begin(), pixels.end())};
    while (static_cast<int>(boxes.size()) < colours) {
        auto widest = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
            return a.range < b.range;
        });
        // A widest range of 0 means each box holds a single colour, so the palette can be shorter
        // than asked.
        if (widest->range == 0 || widest->end - widest->begin < 2) break;
        // Copied because *widest is overwritten below, and push_back may invalidate the iterator.
        const Box box = *widest;
        const auto middle = box.begin + (box.end - box.begin) / 2;
        // Partitioning is enough, no full sort is needed. Five pixels split into 2 and 3, and
        // pixels equal to the median may land on both sides.
        std::nth_element(
            box.begin, middle, box.end,
            [c = box.channel](const Colour& a, const Colour& b) { return a[c] < b[c]; });
        *widest = MakeBox(box.begin, middle);
        boxes.push_back(MakeBox(middle, box.end));
    }
    for (const Box& box : boxes) {
        std::array<std::uint64_t, 3> sum{};
        for (auto it = box.begin; it != box.end; ++it)
            for (int c = 0; c < 3; ++c)
                sum[c] += (*it)[c];
        const auto n = static_cast<std::uint64_t>(box.end - box.begin);
        palette.push_back({static_cast<std::uint8_t>(sum[2] / n),
                           static_cast<std::uint8_t>(sum[1] / n),
                           static_cast<std::uint8_t>(sum[0] / n)});
    }
    return palette;
}

} // namespace glimra::vfw
