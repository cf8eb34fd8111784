// The test pattern's frame-number strip reads back, and is not read where it is not.
#include "vfw/drivers/frame_number_strip.h"
#include "vfw/drivers/video_feed.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace glimra::vfw;

namespace {

// Draws numbers into raw 24-bit images and decodes them again, then gives the decoder images
// without a strip, for which it must answer -1.
TEST(FrameNumberStrip, NumbersReadBackAtEverySize) {
    for (auto [w, h] :
         {std::pair{32, 8}, std::pair{160, 120}, std::pair{333, 97}, std::pair{1280, 720}}) {
        // Rounds a row up to a multiple of four bytes: width 333 gives 999, padded to 1000, while
        // width 160 gives 480 and stays.
        const int stride = (w * 3 + 3) & ~3;
        std::vector<std::uint8_t> image(static_cast<std::size_t>(stride) * h, 90);
        // The image is reused, so each strip must fully replace the one before.
        for (std::int64_t n : {0LL, 1LL, 29LL, 65535LL, 0xFFFFFFLL}) {
            DrawFrameNumber(image.data(), w, h, stride, n);
            EXPECT_EQ(DecodeFrameNumber(image.data(), w, h, stride), n) << w << "x" << h;
        }
    }
}

TEST(FrameNumberStrip, ImagesWithoutTheStripReadAsNone) {
    // A fixed seed yields the same 200 images on each run.
    std::mt19937 random(7);
    const int w = 160, h = 120, stride = 480;
    std::vector<std::uint8_t> image(stride * h);
    int misread = 0;
    for (int i = 0; i < 200; ++i) {
        for (auto& b : image)
            b = static_cast<std::uint8_t>(random());
        misread += DecodeFrameNumber(image.data(), w, h, stride) >= 0;
    }
    EXPECT_LE(misread, 2); // marker and check nibble leave 1 in 256 by chance
    std::vector<std::uint8_t> grey(stride * h, 128);
    EXPECT_EQ(DecodeFrameNumber(grey.data(), w, h, stride), -1);
    // Too narrow for a strip must also read as none.
    EXPECT_EQ(DecodeFrameNumber(grey.data(), 16, h, stride), -1);
}

} // namespace
