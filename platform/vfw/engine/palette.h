// An optimal palette of a few colours for a set of frames (median cut). Internal to platform/vfw.
#pragma once

#include "vfw/engine/frame_convert.h"

#include <vector>

namespace glimra::vfw {

struct PaletteEntry {
    std::uint8_t red, green, blue;
};

// Up to `colours` entries (1-256) that represent the pixels of `frames`.
std::vector<PaletteEntry> MedianCutPalette(const std::vector<BgrImage>& frames, int colours);

} // namespace glimra::vfw
