/*
 * Offers FFmpeg's generated test picture as a video source with brightness and contrast. Open
 * writes the wanted size, rate and the current controls into a lavfi graph description and passes
 * it to OpenDeviceFeed. The control values are shared by the whole process under one mutex and are
 * read only while that text is built, so a change shows from the next Open.
 */
#include "vfw/drivers/pattern_source.h"

#include "vfw/drivers/ffmpeg_feed.h"
#include "vfw/drivers/video_sources.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace glimra::vfw {

namespace {

// The pattern's controls live for the whole process, as a device's would.
std::mutex gPatternMutex;
int gBrightness = 0; // -100 .. 100
int gContrast = 0;   // -100 .. 100

// The lavfi filters that apply the controls ("" for none).
std::string ControlFilters() {
    std::lock_guard lock(gPatternMutex);
    // With both controls at zero the eq filter is left out of the graph altogether.
    if (gBrightness == 0 && gContrast == 0) return "";
    char filter[96];
    // Brightness 50 and contrast -20 give ",eq=brightness=0.50:contrast=0.80"; the leading comma
    // joins it to the filter before it.
    std::snprintf(filter, sizeof filter, ",eq=brightness=%.2f:contrast=%.2f", gBrightness / 100.0,
                  1.0 + gContrast / 100.0);
    return filter;
}

} // namespace

bool PatternSource::Names(const std::string& sourceId) const {
    return sourceId == kId;
}

std::vector<SourceInfo> PatternSource::List() const {
    return {{kId, "Test pattern", ""}};
}

std::unique_ptr<VideoFeed> PatternSource::Open(const std::string& sourceId, const VideoFormat& want,
                                               std::string& error) const {
    // The same settled rate goes into the announced format, the offered formats and the graph, so
    // the three agree.
    const AVRational rate = DeviceRate(want.frameRate);
    VideoFormat format = want;
    format.frameRate = rate;
    // DrawFrameNumber leaves images under 32 by 8 without a number, so smaller requests are raised
    // to that size.
    format.width = std::max(32, want.width);
    format.height = std::max(8, want.height);
    if (format.pixelFormat != AV_PIX_FMT_BGR24 && format.pixelFormat != AV_PIX_FMT_YUYV422)
        format.pixelFormat = AV_PIX_FMT_BGR24;
    // Nothing is set in it, since the graph text carries size and rate, but the request's pointer
    // must not be null. It is a local, so the pointer holds only until Open returns.
    Dictionary options;
    DeviceFeedRequest request;
    request.sourceId = sourceId;
    request.format = format;
    request.offered = PatternFormats(rate);
    // testsrc2 moves on every frame; realtime paces it like a camera.
    request.input = {"lavfi",
                     "testsrc2=size=" + SizeText(format.width, format.height) + ":rate=" +
                         RateText(rate) + ControlFilters() + ",format=bgr24,vflip,realtime",
                     "\"Test pattern\""};
    request.options = &options;
    request.pattern = true;
    return OpenDeviceFeed(request, error);
}

SourceListing PatternSource::Listing(const std::string&) const {
    SourceListing listing;
    listing.kind = CaptureSourceKind::TestPattern;
    // No rate is asked for here, so the formats are listed at 15 a second, the rate DeviceRate
    // falls back to.
    listing.formats = PatternFormats(AVRational{15, 1});
    listing.paced = true;
    return listing;
}

// The picture is generated at whatever rate the graph names, so the capture's own rate serves for
// preview and capture alike.
AVRational PatternSource::OpeningRate(AVRational captureRate, bool) const {
    return captureRate;
}

std::optional<AVRational> PatternSource::RateForCapture(const VideoFeed*,
                                                        AVRational captureRate) const {
    return captureRate;
}

std::vector<SourceControl> PatternSource::Controls(const std::string&) const {
    // One lock covers both reads, so the two values belong to the same moment.
    std::lock_guard lock(gPatternMutex);
    auto control = [](const char* name, int value) {
        SourceControl c;
        c.name = name;
        c.minimum = -100;
        c.maximum = 100;
        c.value = value;
        return c;
    };
    return {control("Brightness", gBrightness), control("Contrast", gContrast)};
}

bool PatternSource::SetControl(const std::string&, const std::string& name, int value,
                               std::string& error) const {
    std::lock_guard lock(gPatternMutex);
    // Names match exactly, case included. A value out of range is clamped, not refused: 150 is
    // stored as 100 and the call still succeeds.
    int* control = name == "Brightness" ? &gBrightness : name == "Contrast" ? &gContrast : nullptr;
    if (!control) {
        error = "The test pattern has no control \"" + name + "\".";
        return false;
    }
    *control = std::max(-100, std::min(100, value));
    return true;
}

} // namespace glimra::vfw
