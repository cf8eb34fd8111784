/*
 * Serves V4L2 cameras whose source ids are a fixed prefix followed by the device path. The class
 * adds no data of its own, so calls that take a source id cut the path out of it again. Open picks
 * between the camera's plain feed and one wrapped in ConvertingFeed, and both format lists go
 * through WithRgbFromYuyv so that they name the RGB which Open can make. The two rate methods
 * decide how the stream fits a capture.
 */
#include "vfw/drivers/camera_source.h"

#include "vfw/drivers/camera_feed.h"
#include "vfw/drivers/converting_feed.h"
#include "vfw/drivers/source_controls_v4l2.h"
#include "vfw/drivers/v4l2_stream.h"
#include "vfw/drivers/video_sources.h"
#include "vfw/engine/capture_rules.h"
#include "vfw/files/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace glimra::vfw {

namespace {

constexpr std::string_view kPrefix = "v4l2:";

} // namespace

std::string CameraSource::IdOf(const std::string& devicePath) {
    return std::string(kPrefix) + devicePath;
}

// Cuts by length without checking the prefix, so the id must have passed Names() first:
// "v4l2:/dev/video0" gives "/dev/video0", while an id shorter than the prefix makes substr throw.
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
    const std::string path = DevicePath(sourceId);
    if (want.pixelFormat == AV_PIX_FMT_BGR24 && want.layoutAsked) {
        // 24-bit RGB that the camera does not send itself is made from its YUYV.
        const auto own = CameraFormats(path, AVRational{15, 1});
        auto has = [&](AVPixelFormat f) {
            return std::any_of(own.begin(), own.end(),
                               [&](const VideoFormat& o) { return o.pixelFormat == f; });
        };
        // A camera with its own BGR24, or with neither layout, falls through to the plain open
        // below with the request unchanged.
        if (!has(AV_PIX_FMT_BGR24) && has(AV_PIX_FMT_YUYV422)) {
            VideoFormat yuyv = want;
            yuyv.pixelFormat = AV_PIX_FMT_YUYV422;
            auto feed = CameraFeed::Open(path, yuyv, error);
            if (!feed) return nullptr;
            return std::make_unique<ConvertingFeed>(std::move(feed));
        }
    }
    return CameraFeed::Open(path, want, error);
}

std::vector<VideoFormat> CameraSource::OfferedFormats(const VideoFeed& feed) const {
    return ConvertingFeed::WithRgbFromYuyv(feed.OfferedFormats());
}

SourceListing CameraSource::Listing(const std::string& sourceId) const {
    SourceListing listing;
    listing.kind = CaptureSourceKind::Camera;
    listing.node = DevicePath(sourceId);
    listing.formats =
        ConvertingFeed::WithRgbFromYuyv(CameraFormats(listing.node, AVRational{0, 1}));
    listing.size = CameraFrameSize(listing.node);
    return listing;
}

// Only a capture brings its rate along; otherwise the answer is 0/1, which is no real frame rate.
AVRational CameraSource::OpeningRate(AVRational captureRate, bool forCapture) const {
    return forCapture ? captureRate : AVRational{0, 1};
}

std::optional<AVRational> CameraSource::RateForCapture(const VideoFeed* feed,
                                                       AVRational captureRate) const {
    if (!feed) return std::nullopt;
    // A stream at a whole multiple of the capture's rate runs on, the capture taking every k-th
    // frame of it: a restart would only keep the capture waiting for the camera.
    const AVRational running = feed->Format().frameRate;
    // A camera running at 30/1 under a capture at 15/1 gives two frames per slot, so 30/1 is
    // returned and nothing needs reopening.
    if (SourceFramesPerSlot(running, captureRate) > 0) return running;
    VideoFormat atRate = feed->Format();
    atRate.frameRate = captureRate;
    // At 20/1 against 15/1 there is no whole multiple, so the offered formats decide. Asking the
    // feed, not the device, matters for a converting feed: its list holds the BGR24 entries that
    // its Format() has to be matched with.
    return NearestCameraFormat(feed->OfferedFormats(), atRate).frameRate;
}

std::vector<SourceControl> CameraSource::Controls(const std::string& sourceId) const {
    // The descriptor is opened for this call alone and closed on return. A device that cannot be
    // opened gives an empty list, with no error reported.
    const UniqueFd device = OpenDevice(DevicePath(sourceId));
    if (device.get() < 0) return {};
    return ReadV4l2Controls(device.get());
}

bool CameraSource::SetControl(const std::string& sourceId, const std::string& name, int value,
                              std::string& error) const {
    const std::string path = DevicePath(sourceId);
    const UniqueFd device = OpenDevice(path);
    if (device.get() < 0) {
        error = "Cannot open " + path + ": " + std::strerror(errno) + ".";
        return false;
    }
    return SetV4l2Control(device.get(), path, name, value, error);
}

} // namespace glimra::vfw
