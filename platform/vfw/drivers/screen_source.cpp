/*
 * Offers the X display named by the settings as a video source. Listing and opening each read the
 * display afresh, so the source disappears from the list, and opening fails with an error, while
 * none is set. Open settles on one of the offered formats and passes its size and rate to x11grab
 * as input options.
 */
#include "vfw/drivers/screen_source.h"

#include "vfw/drivers/ffmpeg_feed.h"
#include "vfw/drivers/video_sources.h"
#include "vfw/settings/platform_settings.h"

namespace glimra::vfw {

bool ScreenSource::Names(const std::string& sourceId) const {
    return sourceId == kId;
}

std::vector<SourceInfo> ScreenSource::List() const {
    const std::string display = settings::Display();
    if (display.empty()) return {};
    return {{kId, "Screen " + display, ""}};
}

std::unique_ptr<VideoFeed> ScreenSource::Open(const std::string& sourceId, const VideoFormat& want,
                                              std::string& error) const {
    const std::string display = settings::Display();
    // Checked here too, because an id can be opened without having been listed.
    if (display.empty()) {
        error = "The video source \"screen\" cannot be opened: no X display is set (DISPLAY).";
        return nullptr;
    }
    const AVRational rate = DeviceRate(want.frameRate);
    VideoFormat format = want;
    format.frameRate = rate;
    Dictionary options;
    DeviceFeedRequest request;
    request.sourceId = sourceId;
    request.offered = ScreenFormats(rate);
    // The size asked for is only a wish: the nearest offered format is both announced and grabbed.
    request.format = NearestFormat(request.offered, format);
    request.input = {"x11grab", display, "\"Screen " + display + "\""};
    // Unlike the test pattern, whose graph text holds them, size and rate must be set as options
    // before the input opens.
    options.Set("video_size", SizeText(request.format.width, request.format.height));
    options.Set("framerate", RateText(rate));
    request.options = &options;
    return OpenDeviceFeed(request, error);
}

SourceListing ScreenSource::Listing(const std::string&) const {
    SourceListing listing;
    listing.kind = CaptureSourceKind::Screen;
    listing.formats = ScreenFormats(AVRational{15, 1});
    listing.paced = true;
    return listing;
}

AVRational ScreenSource::OpeningRate(AVRational captureRate, bool) const {
    return captureRate;
}

std::optional<AVRational> ScreenSource::RateForCapture(const VideoFeed*,
                                                       AVRational captureRate) const {
    return captureRate;
}

} // namespace glimra::vfw
