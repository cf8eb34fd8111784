/// @file
/// What a CaptureWidget can capture from and which codecs it can write, for a host's menus.
#pragma once

#include <QList>
#include <QSize>
#include <QString>

namespace glimra {

/// One frame layout a source delivers.
struct VideoFormatInfo {
    QString pixelFormat; ///< "yuyv422", "mjpeg", "bgr24", ...: CaptureWidget::pixelFormat
    QSize size; ///< in pixels
    /// Frames per second, fastest first; empty for a source paced at any rate (the test
    /// pattern, the screen).
    QList<double> frameRates;
};

/// A camera, the screen or the test pattern.
struct VideoSourceInfo {
    /// What kind of source it is.
    enum class Kind { Camera, Screen, TestPattern };
    QString id;    ///< for CaptureWidget::source: "v4l2:/dev/video0", "screen", "testpattern"
    Kind kind = Kind::TestPattern; ///< camera, screen or pattern
    QString label; ///< as the Source dialog lists it: a camera's card name and node
    QString card;  ///< a camera's card name; empty for the others
    QString node;  ///< a camera's device node; empty for the others
    QSize ownSize; ///< the size the source delivers by itself; empty where it has none
    QList<VideoFormatInfo> formats; ///< every layout it offers
};

/// A codec of the capture file.
struct CodecInfo {
    QString encoder; ///< for CaptureWidget::codec: "rawvideo", "mjpeg", "libx264", ...
    QString name;    ///< as the Compression dialog shows it
    bool hasQuality = false; ///< CaptureWidget::quality applies
};

/// The machine's video sources now: its cameras in node order, the screen where there is a
/// display, the test pattern last. Opens each camera briefly to ask it; GUI thread.
QList<VideoSourceInfo> Sources();
/// The codecs the installed FFmpeg offers, in the Compression dialog's order.
QList<CodecInfo> Codecs();

} // namespace glimra
