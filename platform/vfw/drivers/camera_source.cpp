#include "vfw/drivers/camera_source.h"

#include "vfw/drivers/camera_feed.h"
#include "vfw/drivers/v4l2_stream.h"
#include "vfw/drivers/video_sources.h"
#include "vfw/files/unique_fd.h"

#include <cerrno>
#include <cstring>
#include <linux/videodev2.h>
#include <sys/ioctl.h>

namespace glimra::vfw {

namespace {

constexpr std::string_view kPrefix = "v4l2:";

} // namespace

std::string CameraSource::IdOf(const std::string& devicePath) {
    return std::string(kPrefix) + devicePath;
}

std::string CameraSource::DevicePath(const std::string& sourceId) {
    return sourceId.substr(kPrefix.size());
}

bool CameraSource::Names(const std::string& sourceId) const {
    return sourceId.starts_with(kPrefix);
}

std::vector<SourceInfo> CameraSource::List() const {
    return ListCameras();
}

std::unique_ptr<VideoFeed> CameraSource::Open(const std::string& sourceId, const VideoFormat& want,
                                              std::string& error) const {
    return CameraFeed::Open(DevicePath(sourceId), want, error);
}

SourceListing CameraSource::Listing(const std::string& sourceId) const {
    SourceListing listing;
    listing.kind = CaptureSourceKind::Camera;
    listing.node = DevicePath(sourceId);
    listing.formats = CameraFormats(listing.node, AVRational{0, 1});
    listing.size = CameraFrameSize(listing.node);
    return listing;
}

AVRational CameraSource::OpeningRate(AVRational captureRate, bool forCapture) const {
    return forCapture ? captureRate : AVRational{0, 1};
}

std::optional<AVRational> CameraSource::RateForCapture(const VideoFeed* feed,
                                                       AVRational captureRate) const {
    if (!feed) return std::nullopt;
    VideoFormat atRate = feed->Format();
    atRate.frameRate = captureRate;
    return NearestCameraFormat(feed->OfferedFormats(), atRate).frameRate;
}

std::vector<SourceControl> CameraSource::Controls(const std::string& sourceId) const {
    std::vector<SourceControl> controls;
    const UniqueFd device = OpenDevice(DevicePath(sourceId));
    if (device.get() < 0) return controls;
    v4l2_queryctrl query{};
    query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (::ioctl(device.get(), VIDIOC_QUERYCTRL, &query) == 0) {
        const bool usable =
            !(query.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY)) &&
            (query.type == V4L2_CTRL_TYPE_INTEGER || query.type == V4L2_CTRL_TYPE_BOOLEAN);
        v4l2_control current{query.id, 0};
        if (usable && ::ioctl(device.get(), VIDIOC_G_CTRL, &current) == 0)
            controls.push_back({reinterpret_cast<const char*>(query.name), query.minimum,
                                query.maximum, current.value, query.default_value});
        query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    return controls;
}

bool CameraSource::SetControl(const std::string& sourceId, const std::string& name, int value,
                              std::string& error) const {
    const std::string path = DevicePath(sourceId);
    const UniqueFd device = OpenDevice(path);
    if (device.get() < 0) {
        error = "Cannot open " + path + ": " + std::strerror(errno) + ".";
        return false;
    }
    v4l2_queryctrl query{};
    query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (::ioctl(device.get(), VIDIOC_QUERYCTRL, &query) == 0) {
        if (name == reinterpret_cast<const char*>(query.name)) {
            v4l2_control control{query.id, value};
            if (::ioctl(device.get(), VIDIOC_S_CTRL, &control) != 0) {
                error = "Setting \"" + name + "\" of " + path + " failed: " + std::strerror(errno) +
                        ".";
                return false;
            }
            return true;
        }
        query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    error = path + " has no control \"" + name + "\".";
    return false;
}

} // namespace glimra::vfw
