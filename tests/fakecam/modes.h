// The formats, sizes and rates the camera offers, as a USB 2 webcam does: MJPEG at every size
// at 30 and 15 fps; YUYV at 30 and 15 fps up to 640x480 and at 10 and 5 fps above, where the
// bus has no room for more.
#pragma once

#include <cstdint>
#include <vector>

namespace fakecam {

struct Size {
    int width;
    int height;
};

const std::vector<std::uint32_t>& Formats();
bool Offered(std::uint32_t fourcc);
const std::vector<Size>& Sizes();
// Frame rates for a size, fastest first.
std::vector<int> Rates(std::uint32_t fourcc, Size size);
// The offered size closest to the one asked for.
Size NearestSize(int width, int height);
// The offered rate closest to `fps` for the size.
int NearestRate(std::uint32_t fourcc, Size size, double fps);
std::uint32_t BytesPerLine(std::uint32_t fourcc, Size size);
std::uint32_t ImageSize(std::uint32_t fourcc, Size size);

} // namespace fakecam
