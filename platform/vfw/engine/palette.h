// An optimal palette of a few colours for a set of frames (median cut). Internal to platform/vfw.
#pragma once

#include "vfw/window/capture_window.h"
#include "vfw/engine/frame_convert.h"

#include <vector>

namespace glimra::vfw {

// Up to `colours` entries (1-256) that represent the pixels of `frames`.
std::vector<PaletteEntry> MedianCutPalette(const std::vector<BgrImage>& frames, int colours);

} // namespace glimra::vfw
