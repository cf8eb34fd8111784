/// @file
/// Glimra's extension of the capture window: the per-window settings the classic messages cannot
/// carry (the video source, the codec and its quality, the audio source), and the process-wide
/// lists of what can be captured and which codecs write the file.
///
/// The messages go to a capture window with SendMessageA like the classic ones, on the window's
/// thread, and are traced by GLIMRA_TRACE with them. Each window keeps its own settings; the
/// environment variables GLIMRA_VIDEO_SOURCE, GLIMRA_VIDEO_CODEC and GLIMRA_AUDIO_SOURCE only
/// give the values a new window starts with. While a capture runs every SET message returns
/// FALSE and changes nothing.
#pragma once

#include "vfw/vfw.h"

#include <string>
#include <utility>
#include <vector>

/// WM_CAP_GLIMRA_SET_SOURCE: lParam a zero-terminated source id: "testpattern", "screen" or
/// "v4l2:/dev/videoN". A connected window reopens its driver on that source at the format
/// nearest the one it has; before a connection it names the source the next
/// WM_CAP_DRIVER_CONNECT opens. FALSE, with the error callback told (IDS_CAP_VIDEO_OPEN_ERROR
/// and why, e.g. a camera that another window streams from), when the source cannot be opened;
/// the window then keeps the source it had.
constexpr UINT WM_CAP_GLIMRA_SET_SOURCE = WM_CAP_START + 200;
/// WM_CAP_GLIMRA_GET_SOURCE: wParam the buffer's size, lParam the buffer; receives the id of the
/// source open now (before a connection: the one the next connection opens). FALSE when it does
/// not fit (the buffer then holds as much as fits, terminated).
constexpr UINT WM_CAP_GLIMRA_GET_SOURCE = WM_CAP_START + 201;
/// WM_CAP_GLIMRA_SET_CODEC: lParam a zero-terminated encoder name, one of ListCaptureCodecs()'s;
/// wParam the quality, 1 (smallest file) to 100 (best picture), or 0 for the codec's default
/// (75). The capture file of the next capture is written with it, as if the Compression dialog
/// had chosen it. FALSE, with IDS_CAP_COMPRESSOR_ERROR told, for an encoder that is not listed
/// or a quality over 100.
constexpr UINT WM_CAP_GLIMRA_SET_CODEC = WM_CAP_START + 202;
/// WM_CAP_GLIMRA_GET_CODEC: wParam the buffer's size, lParam the buffer; receives the encoder
/// name and returns its quality (1-100). FALSE when the name does not fit.
constexpr UINT WM_CAP_GLIMRA_GET_CODEC = WM_CAP_START + 203;
/// WM_CAP_GLIMRA_SET_AUDIO_SOURCE: lParam a zero-terminated audio source: "tone" (a test
/// tone), "alsa:DEVICE", "pulse:DEVICE", or "" for the system's default capture device. Used by
/// the captures that record audio (CAPTUREPARMS::fCaptureAudio); a device that cannot be opened
/// is reported when a capture starts.
constexpr UINT WM_CAP_GLIMRA_SET_AUDIO_SOURCE = WM_CAP_START + 204;
/// WM_CAP_GLIMRA_GET_AUDIO_SOURCE: wParam the buffer's size, lParam the buffer; FALSE when the
/// name does not fit.
constexpr UINT WM_CAP_GLIMRA_GET_AUDIO_SOURCE = WM_CAP_START + 205;
/// The status callback's id when the video source that failed delivers again: a camera that was
/// unplugged and came back, reopened by the window itself at the same format and control
/// values (its loss was told to the error callback as IDS_CAP_DRIVER_ERROR).
constexpr int IDS_CAP_GLIMRA_SOURCE_RETURNED = 600;
/// The status callback's id, during a capture, when its video source goes away (a camera
/// unplugged, a USB reset): the capture goes on without frames for up to 3 seconds, waiting for
/// the camera to come back ("The video source went away during the capture; the capture waits
/// up to 3 s for it to come back."). Its return is told with IDS_CAP_GLIMRA_SOURCE_RETURNED, and
/// the capture resumes into the same file, the time it was away written as dropped frames. A
/// source away for longer ends the capture with IDS_CAP_DRIVER_ERROR, as any failure of it does.
constexpr int IDS_CAP_GLIMRA_SOURCE_AWAY = 601;
/// The error callback's id, once after a capture whose video source went away and came back:
/// a warning, as IDS_CAP_STAT_FRAMESDROPPED is (the file is whole and keeps real time), e.g.
/// "The video source was away for 1.2 s during the capture: the 36 frames it missed are in the
/// file as dropped frames."
constexpr int IDS_CAP_GLIMRA_SOURCE_GAP = 602;
/// The first and the last of the extension's messages.
///@{
constexpr UINT WM_CAP_GLIMRA_FIRST = WM_CAP_GLIMRA_SET_SOURCE;
constexpr UINT WM_CAP_GLIMRA_LAST = WM_CAP_GLIMRA_GET_AUDIO_SOURCE;
///@}

namespace glimra {

/// What kind of source a CaptureSourceInfo describes.
enum class CaptureSourceKind { Camera, Screen, TestPattern };

/// One frame layout a source delivers, and the BITMAPINFOHEADER fields that ask for it with
/// WM_CAP_SET_VIDEOFORMAT.
struct CaptureFormatInfo {
    std::string pixelFormat; ///< "yuyv422", "mjpeg", "bgr24", "bgr0", ...
    int width = 0;           ///< in pixels
    int height = 0;          ///< in pixels
    /// Frames per second as num/den pairs, fastest first; empty for a source paced at whatever
    /// rate the capture asks (the test pattern, the screen).
    std::vector<std::pair<int, int>> frameRates;
    WORD bitCount = 0;     ///< BITMAPINFOHEADER::biBitCount that asks for this layout
    DWORD compression = 0; ///< BITMAPINFOHEADER::biCompression: BI_RGB or a FOURCC
};

/// A source the capture windows can open: a camera, the screen or the test pattern.
struct CaptureSourceInfo {
    /// for WM_CAP_GLIMRA_SET_SOURCE: "v4l2:/dev/video0", "screen", "testpattern"
    std::string id;
    CaptureSourceKind kind = CaptureSourceKind::TestPattern; ///< camera, screen or pattern
    std::string label; ///< as the Source dialog lists it
    std::string card;  ///< a camera's card name; empty for the others
    std::string node;  ///< a camera's device node ("/dev/video0"); empty for the others
    /// The frame size the source delivers by itself (the format a camera is set to now); 0 for
    /// a source without one of its own.
    ///@{
    int width = 0;
    int height = 0;
    ///@}
    std::vector<CaptureFormatInfo> formats; ///< every layout it offers
};

/// A codec the capture file can be written with.
struct CaptureCodecInfo {
    std::string encoder;     ///< for WM_CAP_GLIMRA_SET_CODEC
    std::string name;        ///< as the Compression dialog shows it
    bool hasQuality = false; ///< the quality of WM_CAP_GLIMRA_SET_CODEC applies to it
};

/// What this machine can capture now: its cameras (in node order), the X11 screen where there
/// is a display, and the test pattern (always, last). A camera another window streams from is
/// listed with the formats it offers.
std::vector<CaptureSourceInfo> ListCaptureSources();
/// The codecs the Compression dialog offers, in its order (those the installed FFmpeg has).
std::vector<CaptureCodecInfo> ListCaptureCodecs();

} // namespace glimra
