/*
 * Finds out what the video sources can deliver and picks the offer closest to a request. Cameras
 * are asked through V4L2, on a descriptor opened anew for each query, while the pattern and the
 * screen offer a fixed list of sizes at the caller's rate. NearestFormat chooses by size and then
 * pixel format, and NearestCameraFormat builds on it to choose among the rates the camera lists.
 * One table of fourcc pairs serves both directions of translation between V4L2 and FFmpeg.
 */
#include "vfw/drivers/video_sources.h"

#include "vfw/drivers/camera_source.h"
#include "vfw/drivers/v4l2_stream.h"
#include "vfw/files/unique_fd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace glimra::vfw {

namespace {

int Ioctl(int fd, unsigned long request, void* arg) {
    return V4l2Ioctl(fd, request, arg);
}

struct FourccPair {
    std::uint32_t fourcc;
    AVPixelFormat format;
};
// Searched from the top in both directions; a camera format missing here is not offered by
// CameraFormats.
constexpr FourccPair kFourccs[] = {
    {V4L2_PIX_FMT_YUYV, AV_PIX_FMT_YUYV422},   {V4L2_PIX_FMT_UYVY, AV_PIX_FMT_UYVY422},
    {V4L2_PIX_FMT_YUV420, AV_PIX_FMT_YUV420P}, {V4L2_PIX_FMT_BGR24, AV_PIX_FMT_BGR24},
    {V4L2_PIX_FMT_RGB24, AV_PIX_FMT_RGB24},    {V4L2_PIX_FMT_MJPEG, kMotionJpeg},
};

// The rates a device offers for one size of one format, fastest first.
std::vector<AVRational> FrameRates(int fd, std::uint32_t fourcc, std::uint32_t w, std::uint32_t h) {
    std::vector<AVRational> rates;
    // The cap ends the walk even if a driver keeps answering.
    for (std::uint32_t k = 0; k < 64; ++k) {
        v4l2_frmivalenum ival{};
        ival.index = k;
        ival.pixel_format = fourcc;
        ival.width = w;
        ival.height = h;
        if (Ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &ival) < 0) break;
        if (ival.type != V4L2_FRMIVAL_TYPE_DISCRETE) {
            // A range: its fastest and slowest ends, and 30 and 15 where they fall within.
            const v4l2_fract& lo = ival.stepwise.min;
            const v4l2_fract& hi = ival.stepwise.max;
            // The shortest interval is the highest rate, so the fractions are turned over: 1/60 s
            // to 1/5 s gives 60, 5 and, from between, 30 and 15 fps.
            if (lo.numerator && lo.denominator)
                rates.push_back({int(lo.denominator), int(lo.numerator)});
            // Strict comparisons keep an end of exactly 30 or 15 from being listed twice.
            for (AVRational r : {AVRational{30, 1}, AVRational{15, 1}})
                if (lo.numerator && hi.denominator &&
                    av_cmp_q(r, AVRational{int(lo.denominator), int(lo.numerator)}) < 0 &&
                    av_cmp_q(r, AVRational{int(hi.denominator), int(hi.numerator)}) > 0)
                    rates.push_back(r);
            if (hi.numerator && hi.denominator)
                rates.push_back({int(hi.denominator), int(hi.numerator)});
            // A range is described whole by its first answer.
            break;
        }
        if (ival.discrete.numerator && ival.discrete.denominator)
            rates.push_back({int(ival.discrete.denominator), int(ival.discrete.numerator)});
    }
    std::sort(rates.begin(), rates.end(),
              [](AVRational a, AVRational b) { return av_cmp_q(a, b) > 0; });
    return rates;
}

const std::vector<std::pair<int, int>> kStandardSizes{
    {160, 120}, {320, 240}, {640, 480}, {1280, 720}};

} // namespace

std::vector<SourceInfo> ListCameras() {
    std::vector<std::string> paths;
    std::error_code ec;
    // A /dev that cannot be opened is reported in ec and gives no cameras, where the form without
    // it would throw.
    for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("video", 0) == 0) paths.push_back(entry.path().string());
    }
    // Directory order is unspecified. Sorted as text, /dev/video10 comes before /dev/video2, and
    // the first camera that passes the checks below heads the list.
    std::sort(paths.begin(), paths.end());
    std::vector<SourceInfo> cameras;
    for (const std::string& path : paths) {
        const UniqueFd fd = OpenDevice(path);
        v4l2_capability cap{};
        if (fd.get() < 0 || Ioctl(fd.get(), VIDIOC_QUERYCAP, &cap) < 0) continue;
        const std::uint32_t caps =
            (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
        // Nodes that capture no video, such as a camera's metadata node, are dropped.
        if (!(caps & V4L2_CAP_VIDEO_CAPTURE)) continue;
        const char* bytes = reinterpret_cast<const char*>(cap.card);
        std::string card(bytes, strnlen(bytes, sizeof cap.card));
        cameras.push_back({CameraSource::IdOf(path), card + " (" + path + ")", card});
    }
    return cameras;
}

std::vector<VideoFormat> CameraFormats(const std::string& devicePath, AVRational rate) {
    std::vector<VideoFormat> formats;
    const UniqueFd fd = OpenDevice(devicePath);
    if (fd.get() < 0) return formats;
    for (std::uint32_t i = 0;; ++i) {
        v4l2_fmtdesc desc{};
        desc.index = i;
        desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (Ioctl(fd.get(), VIDIOC_ENUM_FMT, &desc) < 0) break;
        const AVPixelFormat pf = PixelFormatOfFourcc(desc.pixelformat);
        if (pf == AV_PIX_FMT_NONE) continue;
        const auto add = [&](int w, int h) {
            auto rates = FrameRates(fd.get(), desc.pixelformat, std::uint32_t(w), std::uint32_t(h));
            // A camera that lists no rates for the size gets the caller's, so the size is still
            // offered.
            if (rates.empty()) rates.push_back(rate);
            for (AVRational r : rates)
                formats.push_back({w, h, pf, r});
        };
        for (std::uint32_t j = 0;; ++j) {
            v4l2_frmsizeenum size{};
            size.index = j;
            size.pixel_format = desc.pixelformat;
            if (Ioctl(fd.get(), VIDIOC_ENUM_FRAMESIZES, &size) < 0) break;
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                add(static_cast<int>(size.discrete.width), static_cast<int>(size.discrete.height));
            } else {
                // A range of sizes is cut down to the standard ones inside it: 320x240 to
                // 1920x1080 gives 320x240, 640x480 and 1280x720.
                for (auto [w, h] : kStandardSizes)
                    if (w >= static_cast<int>(size.stepwise.min_width) &&
                        w <= static_cast<int>(size.stepwise.max_width) &&
                        h >= static_cast<int>(size.stepwise.min_height) &&
                        h <= static_cast<int>(size.stepwise.max_height))
                        add(w, h);
                break;
            }
        }
    }
    return formats;
}

std::vector<VideoFormat> PatternFormats(AVRational rate) {
    std::vector<VideoFormat> formats;
    // Two pixel formats times four sizes give eight entries, the BGR24 ones first.
    for (AVPixelFormat pf : {AV_PIX_FMT_BGR24, AV_PIX_FMT_YUYV422})
        for (auto [w, h] : kStandardSizes)
            formats.push_back({w, h, pf, rate});
    return formats;
}

std::vector<VideoFormat> ScreenFormats(AVRational rate) {
    std::vector<VideoFormat> formats;
    for (auto [w, h] : kStandardSizes)
        formats.push_back({w, h, AV_PIX_FMT_BGR0, rate});
    return formats;
}

VideoFormat NearestFormat(const std::vector<VideoFormat>& offered, const VideoFormat& want) {
    if (offered.empty()) return want;
    // Distance is the difference in pixel count, not in shape: for a wanted 800x600 (480000),
    // 640x480 is 172800 away and 1280x720 is 441600, so 640x480 wins.
    auto cost = [&](const VideoFormat& f) {
        long c = std::labs(static_cast<long>(f.width) * f.height -
                           static_cast<long>(want.width) * want.height);
        if (f.pixelFormat != want.pixelFormat)
            c += 1; // a tie on size goes to the wanted pixel format
        return c;
    };
    VideoFormat best =
        *std::min_element(offered.begin(), offered.end(),
                          [&](const auto& a, const auto& b) { return cost(a) < cost(b); });
    // The wanted rate replaces the offered one, as rates play no part in the choice here.
    best.frameRate = want.frameRate;
    return best;
}

AVPixelFormat CameraPixelFormat(const std::string& devicePath) {
    const UniqueFd fd = OpenDevice(devicePath);
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // G_FMT only reads the format now set, so asking does not change the camera's setting.
    if (fd.get() < 0 || Ioctl(fd.get(), VIDIOC_G_FMT, &fmt) < 0) return AV_PIX_FMT_NONE;
    return PixelFormatOfFourcc(fmt.fmt.pix.pixelformat);
}

std::optional<std::pair<int, int>> CameraFrameSize(const std::string& devicePath) {
    const UniqueFd fd = OpenDevice(devicePath);
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (fd.get() < 0 || Ioctl(fd.get(), VIDIOC_G_FMT, &fmt) < 0) return std::nullopt;
    return std::pair{static_cast<int>(fmt.fmt.pix.width), static_cast<int>(fmt.fmt.pix.height)};
}

VideoFormat NearestCameraFormat(const std::vector<VideoFormat>& offered, const VideoFormat& want) {
    if (offered.empty()) return want;
    // Settles size and pixel format only; shape carries the wanted rate, so the offers are
    // searched again below for one with a rate of the camera's own.
    VideoFormat shape = NearestFormat(offered, want);
    // A rate that is zero or negative means none was wanted, and the fastest is taken.
    const bool ownRate = want.frameRate.num <= 0 || want.frameRate.den <= 0;
    const VideoFormat* best = nullptr;
    double bestCost = 0;
    for (const VideoFormat& f : offered) {
        if (f.width != shape.width || f.height != shape.height ||
            f.pixelFormat != shape.pixelFormat)
            continue;
        // Lowest cost wins: with no rate wanted, 30 fps (-30) beats 15 (-15); with 25 wanted, 30
        // costs 5 and 15 costs 10.
        const double cost = ownRate ? -av_q2d(f.frameRate)
                                    : std::abs(av_q2d(f.frameRate) - av_q2d(want.frameRate));
        // Strictly less, so the earlier offer is kept on a tie.
        if (!best || cost < bestCost) {
            best = &f;
            bestCost = cost;
        }
    }
    return best ? *best : shape;
}

AVPixelFormat PixelFormatOfFourcc(std::uint32_t fourcc) {
    for (const FourccPair& p : kFourccs)
        if (p.fourcc == fourcc) return p.format;
    return AV_PIX_FMT_NONE;
}

std::uint32_t FourccOfPixelFormat(AVPixelFormat format) {
    for (const FourccPair& p : kFourccs)
        if (p.format == format) return p.fourcc;
    // No fourcc in the table is 0, so 0 can stand for no match.
    return 0;
}

} // namespace glimra::vfw
