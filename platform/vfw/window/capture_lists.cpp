// The process-wide lists of the capture-window extension: sources with their formats, codecs.
#include "vfw/capture_ext.h"

#include "vfw/drivers/source_kinds.h"
#include "vfw/engine/capture_engine.h"
#include "vfw/window/video_header.h"

#include <algorithm>
#include <tuple>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace glimra {

namespace {

using vfw::VideoFormat;

std::string PixelFormatName(AVPixelFormat format) {
    if (format == vfw::kMotionJpeg) return "mjpeg"; // named after the layout it decodes to
    const char* name = av_get_pix_fmt_name(format);
    // FFmpeg returns null for a format it does not know, which must not reach std::string.
    return name ? name : "";
}

// One entry per size and pixel format, its rates gathered fastest first; `paced` sources take
// any rate and list none.
std::vector<CaptureFormatInfo> Formats(const std::vector<VideoFormat>& offered, bool paced) {
    // Entries keep the order in which sizes and formats are first offered. For example, 640x480
    // mjpeg at 15/1, 30/1 and 15/1 again becomes one entry with the rates 30/1 and 15/1.
    std::vector<CaptureFormatInfo> out;
    for (const VideoFormat& f : offered) {
        const std::string name = PixelFormatName(f.pixelFormat);
        auto it = std::find_if(out.begin(), out.end(), [&](const CaptureFormatInfo& c) {
            return c.pixelFormat == name && c.width == f.width && c.height == f.height;
        });
        if (it == out.end()) {
            // Bit count and compression come from the first offer of a size and format; later
            // offers only add rates.
            const BITMAPINFOHEADER header = vfw::HeaderFor(f);
            it = out.insert(out.end(), {name, f.width, f.height, {}, header.biBitCount,
                                        header.biCompression});
        }
        // Rates are compared as written, not reduced, so 30/1 and 60/2 would stay two entries.
        const std::pair<int, int> rate{f.frameRate.num, f.frameRate.den};
        // A rate of 0/1 names no real speed and is not listed. Requiring a positive denominator
        // also keeps the sort below from dividing by zero.
        if (!paced && rate.first > 0 && rate.second > 0 &&
            std::find(it->frameRates.begin(), it->frameRates.end(), rate) == it->frameRates.end())
            it->frameRates.push_back(rate);
    }
    for (CaptureFormatInfo& f : out)
        std::sort(f.frameRates.begin(), f.frameRates.end(), [](auto a, auto b) {
            // Compared as fractions in floating point: 30000/1001 is about 29.97 and sorts between
            // 30/1 and 29/1, where integer division would make it equal to 29/1.
            return double(a.first) / a.second > double(b.first) / b.second;
        });
    return out;
}

} // namespace

std::vector<CaptureSourceInfo> ListCaptureSources() {
    std::vector<CaptureSourceInfo> out;
    for (const vfw::SourceInfo& source : vfw::ListVideoSources()) {
        const vfw::SourceKind* kind = vfw::SourceKindOf(source.id);
        // A source whose id belongs to no known kind is left out of the list.
        if (!kind) continue;
        const vfw::SourceListing listing = kind->Listing(source.id);
        CaptureSourceInfo info;
        info.id = source.id;
        info.label = source.label;
        info.kind = listing.kind;
        info.card = source.card;
        info.node = listing.node;
        if (listing.size) std::tie(info.width, info.height) = *listing.size;
        info.formats = Formats(listing.formats, listing.paced);
        out.push_back(std::move(info));
    }
    return out;
}

std::vector<CaptureCodecInfo> ListCaptureCodecs() {
    std::vector<CaptureCodecInfo> out;
    for (const vfw::CodecInfo& codec : vfw::AvailableVideoCodecs())
        out.push_back({codec.encoder, codec.label, codec.hasQuality});
    return out;
}

} // namespace glimra
