// The driver's messages: its name and version, its capabilities, and the video format.
#include "vfw/window/connection.h"

#include "vfw/engine/capture_rules.h"
#include "vfw/window/records.h"
#include "vfw/window/video_header.h"

namespace glimra::vfw {

// Any message other than WM_CAP_DRIVER_GET_NAME is answered with the version, so callers must send
// only the two text queries here. FALSE also stands for text that did not fit.
LRESULT DriverConnection::TextOut(UINT msg, WPARAM size, LPARAM buffer) const {
    if (!buffer || size == 0) return FALSE;
    const std::string text = msg == WM_CAP_DRIVER_GET_NAME ? entry_->Name() : entry_->Version();
    return CopyTextOut(text, reinterpret_cast<char*>(buffer), size) ? TRUE : FALSE;
}

// A buffer smaller than the whole CAPDRIVERCAPS is refused before anything is written. The struct
// starts zeroed, so capabilities not set below read as absent.
LRESULT DriverConnection::CapsOut(WPARAM size, LPARAM buffer) const {
    if (!buffer || size < sizeof(CAPDRIVERCAPS)) return FALSE;
    CAPDRIVERCAPS caps{};
    caps.wDeviceIndex = 0;
    caps.fHasOverlay = Overlay();
    caps.fHasDlgVideoSource = TRUE;
    caps.fHasDlgVideoFormat = TRUE;
    caps.fHasDlgVideoDisplay = caps.fHasOverlay;
    caps.fCaptureInitialized = TRUE;
    caps.fDriverSuppliesPalettes = FALSE;
    CopyOut(&caps, sizeof caps, reinterpret_cast<void*>(buffer), size);
    return TRUE;
}

// The answer is a byte count rather than TRUE: a buffer of 40 bytes or more gets the header and 40
// comes back, a shorter one gets 0 and no data.
LRESULT DriverConnection::FormatOut(WPARAM size, LPARAM buffer) const {
    if (!buffer) return sizeof(BITMAPINFOHEADER); // the size the sender needs
    if (size < sizeof(BITMAPINFOHEADER)) return FALSE;
    const BITMAPINFOHEADER header = HeaderFor(Format());
    CopyOut(&header, sizeof header, reinterpret_cast<void*>(buffer), size);
    return sizeof header;
}

// The checks all come before Reopen, so a refused header leaves the present format in force.
LRESULT DriverConnection::TakeFormat(WPARAM size, LPARAM buffer, AVRational captureRate,
                                     const std::function<bool()>& capturing,
                                     const Reporter& report) {
    if (!buffer || size < sizeof(BITMAPINFOHEADER) || capturing()) return FALSE;
    BITMAPINFOHEADER header;
    CopyIn(&header, sizeof header, reinterpret_cast<const void*>(buffer), size);
    int width = 0, height = 0;
    if (auto refused = CheckVideoHeader(header, width, height)) {
        report(refused->id, refused->text);
        return FALSE;
    }
    const auto pixelFormat = PixelFormatFor(header);
    if (!pixelFormat) {
        report(IDS_CAP_VIDEO_OPEN_ERROR,
               "The video format of " + std::to_string(header.biBitCount) + " bits, compression " +
                   std::to_string(header.biCompression) + ", is not one the driver delivers.");
        return FALSE;
    }
    // Starting from the present format carries over whatever the header does not state.
    VideoFormat want = Format();
    want.width = width;
    want.height = height;
    want.pixelFormat = *pixelFormat;
    want.layoutAsked = true;
    // Success from Reopen does not mean the wanted format was met, so the format in force is read
    // back and compared. If 640 x 480 is asked and the source settles on 320 x 240, the sender
    // gets a report and FALSE, and the source stays at 320 x 240.
    if (!Reopen(std::string(), want, captureRate, false, report)) return FALSE;
    const VideoFormat now = Format();
    if (now.width == want.width && now.height == want.height && now.pixelFormat == want.pixelFormat)
        return TRUE;
    // The source took the nearest it offers instead.
    report(IDS_CAP_VIDEO_OPEN_ERROR, "The video format " + DescribeFormat(want) +
                                         " is not one the source delivers; it delivers " +
                                         DescribeFormat(now) + ".");
    return FALSE;
}

} // namespace glimra::vfw
