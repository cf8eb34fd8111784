#include "vfw/drivers/video_sources.h"

#include "vfw/files/unique_fd.h"

#include <algorithm>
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
    int r;
    do {
        r = ::ioctl(fd, request, arg);
    } while (r < 0 && errno == EINTR);
    return r;
}

AVPixelFormat FromFourcc(std::uint32_t fourcc) {
    switch (fourcc) {
    case V4L2_PIX_FMT_YUYV:
        return AV_PIX_FMT_YUYV422;
    case V4L2_PIX_FMT_UYVY:
        return AV_PIX_FMT_UYVY422;
    case V4L2_PIX_FMT_YUV420:
        return AV_PIX_FMT_YUV420P;
    case V4L2_PIX_FMT_BGR24:
        return AV_PIX_FMT_BGR24;
    case V4L2_PIX_FMT_RGB24:
        return AV_PIX_FMT_RGB24;
    case V4L2_PIX_FMT_MJPEG:
        return AV_PIX_FMT_YUVJ422P; // decoded Motion JPEG
    default:
        return AV_PIX_FMT_NONE;
    }
}

const std::vector<std::pair<int, int>> kStandardSizes{
    {160, 120}, {320, 240}, {640, 480}, {1280, 720}};

} // namespace

std::vector<SourceInfo> ListCameras() {
    std::vector<std::string> paths;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("video", 0) == 0) paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    std::vector<SourceInfo> cameras;
    for (const std::string& path : paths) {
        const UniqueFd fd = OpenDevice(path);
        v4l2_capability cap{};
        if (fd.get() < 0 || Ioctl(fd.get(), VIDIOC_QUERYCAP, &cap) < 0) continue;
        const std::uint32_t caps =
            (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
        if (!(caps & V4L2_CAP_VIDEO_CAPTURE)) continue;
        cameras.push_back({"v4l2:" + path, reinterpret_cast<const char*>(cap.card) +
                                               std::string(" (") + path + ")"});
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
        const AVPixelFormat pf = FromFourcc(desc.pixelformat);
        if (pf == AV_PIX_FMT_NONE) continue;
        for (std::uint32_t j = 0;; ++j) {
            v4l2_frmsizeenum size{};
            size.index = j;
            size.pixel_format = desc.pixelformat;
            if (Ioctl(fd.get(), VIDIOC_ENUM_FRAMESIZES, &size) < 0) break;
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                formats.push_back({static_cast<int>(size.discrete.width),
                                   static_cast<int>(size.discrete.height), pf, rate});
            } else {
                for (auto [w, h] : kStandardSizes)
                    if (w >= static_cast<int>(size.stepwise.min_width) &&
                        w <= static_cast<int>(size.stepwise.max_width) &&
                        h >= static_cast<int>(size.stepwise.min_height) &&
                        h <= static_cast<int>(size.stepwise.max_height))
                        formats.push_back({w, h, pf, rate});
                break;
            }
        }
    }
    return formats;
}

std::vector<VideoFormat> PatternFormats(AVRational rate) {
    std::vector<VideoFormat> formats;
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
    best.frameRate = want.frameRate;
    return best;
}

std::vector<SourceInfo> ListVideoSources() {
    std::vector<SourceInfo> sources = ListCameras();
    if (const char* display = std::getenv("DISPLAY"); display && *display)
        sources.push_back({"screen", std::string("Screen ") + display});
    sources.push_back({"testpattern", "Test pattern"});
    return sources;
}

std::string DefaultVideoSource() {
    if (const char* chosen = std::getenv("GLIMRA_VIDEO_SOURCE"); chosen && *chosen) return chosen;
    const auto cameras = ListCameras();
    return cameras.empty() ? "testpattern" : cameras.front().id;
}

} // namespace glimra::vfw
