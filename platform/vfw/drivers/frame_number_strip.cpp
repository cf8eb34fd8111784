/*
 * Writes a 24-bit number into the bottom rows of a BGR24 image as 32 black or white blocks, and
 * reads it back. Both directions go through Bits: drawing paints its pattern, while decoding
 * samples one pixel per block, takes the number out and accepts it only if Bits gives the same 32
 * blocks for it. Block width and strip height follow from the image size alone, so a change to
 * either must serve both directions.
 */
#include "vfw/drivers/frame_number_strip.h"
#include "vfw/drivers/video_feed.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace glimra::vfw {

namespace {

constexpr int kBlocks = 32;
// Blocks 0-3 carry a marker, 4-27 the number (most significant bit first), 28-31 the xor of the
// number's six nibbles, so that an image without the strip is not read as a number.
constexpr std::array<int, 4> kMarker{1, 0, 1, 1};

int StripRows(int height) {
    // A height of 240 gives 15 rows; any height below 80 gets the minimum of 4.
    return std::max(4, height / 16);
}

std::array<int, kBlocks> Bits(std::uint32_t number) {
    std::array<int, kBlocks> bits{};
    for (int i = 0; i < 4; ++i)
        bits[i] = kMarker[i];
    for (int i = 0; i < 24; ++i)
        bits[4 + i] = (number >> (23 - i)) & 1;
    std::uint32_t check = 0;
    // For 0x000125 the nibbles 5, 2 and 1 give 6, so blocks 28-31 are 0, 1, 1, 0.
    for (int n = 0; n < 6; ++n)
        check ^= (number >> (4 * n)) & 0xF;
    for (int i = 0; i < 4; ++i)
        bits[28 + i] = (check >> (3 - i)) & 1;
    return bits;
}

} // namespace

void DrawFrameNumber(std::uint8_t* bgr, int width, int height, int stride, std::int64_t number) {
    if (width < kBlocks || height < 8) return;
    // Numbers wrap at 2^24: 16777216 is drawn as 0.
    const auto bits = Bits(static_cast<std::uint32_t>(number) & 0xFFFFFF);
    const int blockWidth = width / kBlocks;
    const int rows = StripRows(height);
    for (int y = height - rows; y < height; ++y) {
        std::uint8_t* row = bgr + static_cast<std::ptrdiff_t>(y) * stride;
        // The division rounds down: at width 100 the blocks are 3 pixels wide and the last 4
        // columns keep the picture.
        for (int b = 0; b < kBlocks; ++b)
            std::memset(row + 3 * b * blockWidth, bits[b] ? 255 : 0, 3 * blockWidth);
    }
}

std::int64_t DecodeFrameNumber(const std::uint8_t* bgr, int width, int height, int stride) {
    if (!bgr || width < kBlocks || height < 8) return -1;
    const int blockWidth = width / kBlocks;
    // A row near the strip's middle, away from its blurred edges: for height 240 the strip is rows
    // 225-239 and this is row 232.
    const int y = height - StripRows(height) / 2 - 1;
    const std::uint8_t* row = bgr + static_cast<std::ptrdiff_t>(y) * stride;
    std::array<int, kBlocks> bits{};
    for (int b = 0; b < kBlocks; ++b) {
        const std::uint8_t* px = row + 3 * (b * blockWidth + blockWidth / 2);
        // The mean of the three channels decides, so grey levels shifted by conversion or
        // compression still read as black or white.
        bits[b] = (px[0] + px[1] + px[2]) >= 3 * 128;
    }
    std::uint32_t number = 0;
    for (int i = 0; i < 24; ++i)
        number = (number << 1) | static_cast<std::uint32_t>(bits[4 + i]);
    return Bits(number) == bits ? static_cast<std::int64_t>(number) : -1;
}

} // namespace glimra::vfw
