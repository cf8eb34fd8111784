// The test pattern's frame-number strip: 32 black or white blocks along the bottom rows.
// Internal to platform/vfw.
#pragma once

#include <cstdint>

namespace glimra::vfw {

// Draws `number` (its low 24 bits) into BGR24 rows, top-down. Does nothing to images narrower
// than 32 pixels or lower than 8 rows.
void DrawFrameNumber(std::uint8_t* bgr, int width, int height, int stride, std::int64_t number);

} // namespace glimra::vfw
