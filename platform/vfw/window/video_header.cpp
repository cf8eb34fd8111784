#include "vfw/window/video_header.h"

namespace glimra::vfw {

namespace {

constexpr DWORD FourCC(char a, char b, char c, char d) {
    return static_cast<DWORD>(static_cast<unsigned char>(a)) |
           static_cast<DWORD>(static_cast<unsigned char>(b)) << 8 |
           static_cast<DWORD>(static_cast<unsigned char>(c)) << 16 |
           static_cast<DWORD>(static_cast<unsigned char>(d)) << 24;
}

// The frame layouts the driver states, each both ways: format to header and header to format.
struct HeaderLayout {
    AVPixelFormat pixelFormat;
    WORD bitCount;
    DWORD compression;
    bool anyBitCount; // a header of this compression names the format whatever its bit count
    const char* name;
};
constexpr HeaderLayout kLayouts[] = {
    {AV_PIX_FMT_BGR24, 24, BI_RGB, false, "24-bit RGB"},
    {AV_PIX_FMT_BGR0, 32, BI_RGB, false, "32-bit RGB"},
    {AV_PIX_FMT_YUYV422, 16, FourCC('Y', 'U', 'Y', '2'), false, "YUY2"},
    {AV_PIX_FMT_UYVY422, 16, FourCC('U', 'Y', 'V', 'Y'), false, "UYVY"},
    {AV_PIX_FMT_YUV420P, 12, FourCC('I', '4', '2', '0'), true, "I420"},
    {AV_PIX_FMT_YUVJ422P, 24, FourCC('M', 'J', 'P', 'G'), true, "Motion JPEG"},
};

const HeaderLayout& LayoutOf(AVPixelFormat format) {
    // Any other format is stated as 24-bit RGB.
    for (const HeaderLayout& l : kLayouts)
        if (l.pixelFormat == format) return l;
    return kLayouts[0];
}

} // namespace

BITMAPINFOHEADER HeaderFor(const VideoFormat& f) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = f.width;
    h.biHeight = f.height;
    h.biPlanes = 1;
    const HeaderLayout* layout = &LayoutOf(f.pixelFormat);
    h.biBitCount = layout->bitCount;
    h.biCompression = layout->compression;
    // A compressed format states the largest frame the source delivers, where it says.
    h.biSizeImage = h.biCompression == BI_RGB
                        ? static_cast<DWORD>(((f.width * h.biBitCount + 31) / 32) * 4 * f.height)
                    : f.pixelFormat == kMotionJpeg && f.frameBytes
                        ? f.frameBytes
                        : static_cast<DWORD>(f.width * f.height * h.biBitCount / 8);
    return h;
}

std::optional<AVPixelFormat> PixelFormatFor(const BITMAPINFOHEADER& h) {
    for (const HeaderLayout& l : kLayouts)
        if (h.biCompression == l.compression && (l.anyBitCount || h.biBitCount == l.bitCount))
            return l.pixelFormat;
    return std::nullopt;
}

std::string DescribeFormat(const VideoFormat& format) {
    return std::to_string(format.width) + " x " + std::to_string(format.height) + " in " +
           LayoutOf(format.pixelFormat).name;
}

} // namespace glimra::vfw
