/*
 * Translates the capture layer's lists of sources and codecs into Qt value types for a host
 * program. Both functions ask for a fresh list on every call and keep nothing between calls.
 */
#include "glimra/capture_sources.h"

#include "vfw/capture_ext.h"

namespace glimra {

namespace {

VideoSourceInfo::Kind KindOf(CaptureSourceKind kind) {
    switch (kind) {
    case CaptureSourceKind::Camera:
        return VideoSourceInfo::Kind::Camera;
    case CaptureSourceKind::Screen:
        return VideoSourceInfo::Kind::Screen;
    case CaptureSourceKind::TestPattern:
        break;
    }
    // Reached by TestPattern and by any value outside the named kinds. With no default label, a
    // compiler can warn when a kind is added.
    return VideoSourceInfo::Kind::TestPattern;
}

} // namespace

QList<VideoSourceInfo> Sources() {
    QList<VideoSourceInfo> out;
    for (const CaptureSourceInfo& s : ListCaptureSources()) {
        VideoSourceInfo info;
        info.id = QString::fromStdString(s.id);
        info.kind = KindOf(s.kind);
        info.label = QString::fromStdString(s.label);
        info.card = QString::fromStdString(s.card);
        info.node = QString::fromStdString(s.node);
        // Unless both sides are positive, ownSize keeps its default.
        if (s.width > 0 && s.height > 0) info.ownSize = QSize(s.width, s.height);
        for (const CaptureFormatInfo& f : s.formats) {
            VideoFormatInfo format{QString::fromStdString(f.pixelFormat), QSize(f.width, f.height), {}};
            // Converted to double before dividing: 30000 over 1001 gives about 29.97.
            for (const auto& [num, den] : f.frameRates) format.frameRates.append(double(num) / den);
            info.formats.append(format);
        }
        out.append(info);
    }
    return out;
}

QList<CodecInfo> Codecs() {
    QList<CodecInfo> out;
    for (const CaptureCodecInfo& c : ListCaptureCodecs())
        out.append({QString::fromStdString(c.encoder), QString::fromStdString(c.name), c.hasQuality});
    return out;
}

} // namespace glimra
