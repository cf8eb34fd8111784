/*
 * Holds the fixed choice of formats, sizes and rates and snaps a request to the nearest entry.
 * NearestRate draws its candidates from Rates, so format and size have to be settled before a rate
 * is chosen. BytesPerLine and ImageSize derive the buffer layout from the same pair.
 */
#include "modes.h"

#include <linux/videodev2.h>

#include <cmath>
#include <cstdlib>

namespace fakecam {

const std::vector<std::uint32_t>& Formats() {
    static const std::vector<std::uint32_t> formats{V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG};
    return formats;
}

bool Offered(std::uint32_t fourcc) {
    return fourcc == V4L2_PIX_FMT_YUYV || fourcc == V4L2_PIX_FMT_MJPEG;
}

const std::vector<Size>& Sizes() {
    static const std::vector<Size> sizes{{160, 120}, {320, 240}, {640, 480}, {1280, 720}, {1920, 1080}};
    return sizes;
}

std::vector<int> Rates(std::uint32_t fourcc, Size size) {
    // 640x480 itself is 307200 pixels and keeps the fast rates; 1280x720 is 921600 and drops to 10
    // and 5.
    if (fourcc == V4L2_PIX_FMT_YUYV && size.width * size.height > 640 * 480) return {10, 5};
    return {30, 15};
}

Size NearestSize(int width, int height) {
    Size best = Sizes().front();
    long long bestDistance = -1;
    for (const auto& s : Sizes()) {
        // The area the two sizes do not share, as the UVC driver measures it.
        const long long shared = 1LL * std::min(width, s.width) * std::min(height, s.height);
        // Asked for 640x360, 640x480 scores 230400 + 307200 - 2 * 230400 = 76800 and 320x240
        // scores 153600, so 640x480 wins.
        const long long distance = 1LL * width * height + 1LL * s.width * s.height - 2 * shared;
        if (bestDistance < 0 || distance < bestDistance) {
            best = s;
            bestDistance = distance;
        }
    }
    return best;
}

int NearestRate(std::uint32_t fourcc, Size size, double fps) {
    const auto rates = Rates(fourcc, size);
    // The strict comparison below keeps the faster rate on a tie: 22.5 gives 30, not 15.
    int best = rates.front();
    for (int r : rates)
        if (std::fabs(r - fps) < std::fabs(best - fps)) best = r;
    return best;
}

std::uint32_t BytesPerLine(std::uint32_t fourcc, Size size) {
    return fourcc == V4L2_PIX_FMT_YUYV ? 2 * size.width : 0;
}

std::uint32_t ImageSize(std::uint32_t, Size size) {
    // MJPEG buffers get the raw frame's room, which no frame of ours outgrows.
    return 2u * size.width * size.height;
}

} // namespace fakecam
