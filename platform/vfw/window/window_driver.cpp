// Connecting the driver, its answers, the video format, and the preview.
#include "vfw/window/capture_window.h"

#include "vfw/window/capture_input.h"
#include "vfw/drivers/driver_names.h"
#include "vfw/engine/capture_rules.h"
#include "vfw/engine/frame_convert.h"
#include "vfw/window/preview_widget.h"
#include "vfw/window/records.h"
#include "vfw/drivers/scripted_state.h"

#include <QTimer>

#include <algorithm>

namespace glimra::vfw {

namespace {

// Only the size comes from the script; the pixel format and frame rate stay at VideoFormat's
// defaults.
VideoFormat ScriptedFormat(const ScriptedDriver& driver) {
    VideoFormat f;
    f.width = static_cast<int>(driver.imageWidth);
    f.height = static_cast<int>(driver.imageHeight);
    return f;
}

// The first character lands in the lowest byte: 'Y','U','Y','2' gives 0x32595559. Going through
// unsigned char keeps a negative char from spreading its sign into the higher bytes.
constexpr DWORD FourCC(char a, char b, char c, char d) {
    return static_cast<DWORD>(static_cast<unsigned char>(a)) |
           static_cast<DWORD>(static_cast<unsigned char>(b)) << 8 |
           static_cast<DWORD>(static_cast<unsigned char>(c)) << 16 |
           static_cast<DWORD>(static_cast<unsigned char>(d)) << 24;
}

// The frame layouts the driver states, each both ways: format to header and header to format.
struct HeaderLayout {
    AVPixelFormat pixelFormat;
    WORD bitCount;
    DWORD compression;
    bool anyBitCount; // a header of this compression names the format whatever its bit count
};
// The first row must stay 24-bit RGB, since HeaderFor falls back to it. The two BI_RGB rows are
// told apart by bit count alone, so neither may set anyBitCount.
constexpr HeaderLayout kLayouts[] = {
    {AV_PIX_FMT_BGR24, 24, BI_RGB, false},
    {AV_PIX_FMT_BGR0, 32, BI_RGB, false},
    {AV_PIX_FMT_YUYV422, 16, FourCC('Y', 'U', 'Y', '2'), false},
    {AV_PIX_FMT_UYVY422, 16, FourCC('U', 'Y', 'V', 'Y'), false},
    {AV_PIX_FMT_YUV420P, 12, FourCC('I', '4', '2', '0'), true},
    {AV_PIX_FMT_YUVJ422P, 24, FourCC('M', 'J', 'P', 'G'), true},
};

// RGB rows are padded to 4 bytes: 322 pixels at 24 bits need 966 bytes, and (7728 + 31) / 32 * 4
// gives 968, which is then multiplied by the height. The other layouts have no padding: 320 x 240
// at 12 bits is 115200 bytes.
BITMAPINFOHEADER HeaderFor(const VideoFormat& f) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = f.width;
    h.biHeight = f.height;
    h.biPlanes = 1;
    // Any other format is stated as 24-bit RGB.
    const HeaderLayout* layout = &kLayouts[0];
    for (const HeaderLayout& l : kLayouts)
        if (l.pixelFormat == f.pixelFormat) layout = &l;
    h.biBitCount = layout->bitCount;
    h.biCompression = layout->compression;
    // A compressed format states the largest frame the source delivers, where it says.
    h.biSizeImage = h.biCompression == BI_RGB
                        ? static_cast<DWORD>(((f.width * h.biBitCount + 31) / 32) * 4 * f.height)
                    : f.pixelFormat == kMotionJpeg && f.frameBytes
                        ? f.frameBytes
                        : static_cast<DWORD>(f.width * f.height * h.biBitCount / 8);
    return h;
}

// An I420 header matches even with a bit count of 24, while BI_RGB with 16 bits matches no row and
// yields nothing.
std::optional<AVPixelFormat> PixelFormatFor(const BITMAPINFOHEADER& h) {
    for (const HeaderLayout& l : kLayouts)
        if (h.biCompression == l.compression && (l.anyBitCount || h.biBitCount == l.bitCount))
            return l.pixelFormat;
    return std::nullopt;
}

} // namespace

// An open feed has the last word, since a device may deliver something other than what was asked.
// wantFormat_ answers only when neither a feed nor a script can.
VideoFormat CaptureWindow::CurrentFormat() const {
    if (!connection_) return wantFormat_;
    if (connection_->feed) return connection_->feed->Format();
    return connection_->scripted ? ScriptedFormat(*connection_->scripted) : wantFormat_;
}

// Being connected is not enough: a scripted driver may have no feed.
bool CaptureWindow::HasFrames() const {
    return connection_ && connection_->feed;
}

// Needs connection_ to exist already. On failure it reports the error but leaves the connection in
// place, so Connect has to drop it.
bool CaptureWindow::OpenFeed(const std::string& sourceId, VideoFormat want, int errorId) {
    want.frameRate = OpeningRate(sourceId, want.frameRate, false);
    std::string error;
    auto feed = OpenVideoFeed(sourceId, want, error);
    if (!feed) {
        ReportError(errorId, error);
        return false;
    }
    connection_->feed = std::move(feed);
    connection_->sourceId = sourceId;
    connection_->failureReported = false;
    // No frame counts as shown yet; otherwise a new source whose numbering reaches the old value
    // would have that frame skipped.
    shownNumber_ = -1;
    frameBuffer_.reset();
    return true;
}

// Swaps the feed for one with another source or format, and tries to return to the previous one if
// that fails. A true result means that something opened, not that it has exactly the wanted
// format, so SetVideoFormat compares afterwards.
bool CaptureWindow::ChangeSource(const std::string& sourceId, VideoFormat want,
                                 bool atCaptureRate) {
    if (!connection_) return false;
    if (!connection_->feed) { // a scripted driver without frames takes any size
        connection_->scripted->imageWidth = static_cast<UINT>(want.width);
        connection_->scripted->imageHeight = static_cast<UINT>(want.height);
        return true;
    }
    // Both are copied out before the feed is closed, as the way back below needs them.
    const std::string previousSource = connection_->sourceId;
    const VideoFormat previous = connection_->feed->Format();
    connection_->feed.reset(); // a device opens once: close it before opening it anew
    want.frameRate = OpeningRate(sourceId, want.frameRate, atCaptureRate);
    std::string error;
    if (auto feed = OpenVideoFeed(sourceId, want, error)) {
        connection_->feed = std::move(feed);
        connection_->sourceId = sourceId;
        connection_->failureReported = false;
        // Stores what was really opened, so a later connection asks for a format the source has
        // already delivered.
        wantFormat_ = connection_->feed->Format();
        shownNumber_ = -1;
        frameBuffer_.reset();
        return true;
    }
    std::string again;
    // sourceId was not touched, so it still names this source. The error reported is that of the
    // requested source; the one from this attempt is dropped.
    if (auto feed = OpenVideoFeed(previousSource, previous, again))
        connection_->feed = std::move(feed);
    shownNumber_ = -1;
    frameBuffer_.reset();
    ReportError(IDS_CAP_VIDEO_OPEN_ERROR, error);
    return false;
}

// The old connection is dropped before the index is checked, so asking for a driver other than 0
// also leaves the window disconnected.
LRESULT CaptureWindow::Connect(WPARAM index) {
    if (Capturing()) return FALSE;
    if (connection_) Disconnect();
    if (index != 0) {
        ReportError(IDS_CAP_VIDEO_OPEN_ERROR,
                    "There is no capture driver " + std::to_string(index) +
                        ": this system has driver 0 only, the bridge to its video sources.");
        return FALSE;
    }
    auto scripted = CurrentScriptedDriver();
    connection_ = Connection{}; // not emplace(): clang 14 cannot default-construct it in place
    connection_->scripted = scripted;
    if (scripted) {
        // With realFrames the test pattern supplies pictures at the scripted size; without it the
        // connection has no feed, and HasFrames is false.
        if (scripted->realFrames &&
            !OpenFeed("testpattern", ScriptedFormat(*scripted), IDS_CAP_VIDEO_OPEN_ERROR)) {
            connection_.reset();
            return FALSE;
        }
    } else {
        const std::string source = chosenSource_.empty() ? DefaultVideoSource() : chosenSource_;
        if (!OpenFeed(source, wantFormat_, IDS_CAP_VIDEO_OPEN_ERROR)) {
            connection_.reset();
            return FALSE;
        }
    }
    // The timer runs even with the preview off, because its ticks also watch the capture and the
    // source's failures.
    preview_ = overlay_ = false;
    StartTimer();
    return TRUE;
}

LRESULT CaptureWindow::Disconnect() {
    if (!connection_) return FALSE;
    // The capture loop is still on the call stack and uses this connection, so it is only asked to
    // stop here.
    if (runningHere_) { // the capture's message disconnects once the capture has ended
        session_->Stop();
        pendingDisconnect_ = true;
        return TRUE;
    }
    // The session is finished while the connection still exists, as it takes its frames from
    // there.
    if (session_) {
        session_->Stop();
        FinishCapture();
    }
    singleFrame_.reset();
    // Stopped but not destroyed, since this call may come from within the timer's own tick.
    if (timer_) timer_->stop();
    connection_.reset();
    preview_ = overlay_ = false;
    frameBuffer_.reset();
    shownNumber_ = -1;
    if (widget_) widget_->SetImage(QImage());
    return TRUE;
}

// A buffer that is too small still gets a terminated part of the text, but the answer is FALSE.
// Any message other than the name request is answered with the version.
LRESULT CaptureWindow::GetDriverText(UINT msg, WPARAM size, LPARAM buffer) {
    if (!connection_ || !buffer || size == 0) return FALSE;
    std::string text = msg == WM_CAP_DRIVER_GET_NAME ? kBridgeDriverName : kBridgeDriverVersion;
    if (connection_->scripted)
        text = msg == WM_CAP_DRIVER_GET_NAME ? connection_->scripted->name
                                             : connection_->scripted->version;
    return CopyTextOut(text, reinterpret_cast<char*>(buffer), size) ? TRUE : FALSE;
}

LRESULT CaptureWindow::GetDriverCaps(WPARAM size, LPARAM buffer) {
    // A buffer too small for the whole record is refused rather than partly filled; in a larger
    // one, only the record's bytes are written. The video handles stay null from the
    // initialisation.
    if (!connection_ || !buffer || size < sizeof(CAPDRIVERCAPS)) return FALSE;
    CAPDRIVERCAPS caps{};
    caps.wDeviceIndex = 0;
    caps.fHasOverlay = connection_->scripted && connection_->scripted->overlayInUse;
    caps.fHasDlgVideoSource = TRUE;
    caps.fHasDlgVideoFormat = TRUE;
    caps.fHasDlgVideoDisplay = caps.fHasOverlay;
    caps.fCaptureInitialized = TRUE;
    caps.fDriverSuppliesPalettes = FALSE;
    CopyOut(&caps, sizeof caps, reinterpret_cast<void*>(buffer), size);
    return TRUE;
}

LRESULT CaptureWindow::GetVideoFormat(WPARAM size, LPARAM buffer) {
    if (!connection_) return 0;
    if (!buffer) return sizeof(BITMAPINFOHEADER); // the size the sender needs
    if (size < sizeof(BITMAPINFOHEADER)) return FALSE;
    // Built from the format in effect, so it shows what the source delivers even where that
    // differs from the last request.
    const BITMAPINFOHEADER header = HeaderFor(CurrentFormat());
    CopyOut(&header, sizeof header, reinterpret_cast<void*>(buffer), size);
    return sizeof header;
}

LRESULT CaptureWindow::SetVideoFormat(WPARAM size, LPARAM buffer) {
    // The size test also guarantees that CopyIn fills the whole uninitialised header. Bytes after
    // the header are ignored.
    if (!connection_ || !buffer || size < sizeof(BITMAPINFOHEADER) || Capturing()) return FALSE;
    BITMAPINFOHEADER header;
    CopyIn(&header, sizeof header, reinterpret_cast<const void*>(buffer), size);
    int width = 0, height = 0;
    if (auto refused = CheckVideoHeader(header, width, height)) {
        ReportError(refused->id, refused->text);
        return FALSE;
    }
    const auto pixelFormat = PixelFormatFor(header);
    if (!pixelFormat) {
        ReportError(IDS_CAP_VIDEO_OPEN_ERROR,
                    "The video format of " + std::to_string(header.biBitCount) +
                        " bits, compression " + std::to_string(header.biCompression) +
                        ", is not one the driver delivers.");
        return FALSE;
    }
    // Starts from the current format so that the frame rate, which is not taken from the header,
    // is carried over.
    VideoFormat want = CurrentFormat();
    want.width = width;
    want.height = height;
    want.pixelFormat = *pixelFormat;
    if (!ChangeSource(connection_->feed ? connection_->sourceId : std::string(), want))
        return FALSE;
    // The source may have opened with the nearest format it has. That format then stays in effect
    // although the answer is FALSE.
    const VideoFormat now = CurrentFormat();
    return now.width == want.width && now.height == want.height &&
                   now.pixelFormat == want.pixelFormat
               ? TRUE
               : FALSE;
}

LRESULT CaptureWindow::SetPreview(bool on) {
    if (!connection_) return FALSE;
    preview_ = on;
    if (on) {
        overlay_ = false;
        // Makes the next tick draw the latest frame even if it was already shown before the
        // preview was turned on.
        shownNumber_ = -1;
    }
    return TRUE;
}

LRESULT CaptureWindow::SetOverlay(bool on) {
    if (!connection_) return FALSE;
    const bool hasOverlay = connection_->scripted && connection_->scripted->overlayInUse;
    if (on && !hasOverlay) return FALSE; // no source of this system overlays
    overlay_ = on;
    // Preview and overlay exclude each other; switching one on switches the other off, while
    // switching one off leaves the other alone.
    if (on) preview_ = false;
    return TRUE;
}

LRESULT CaptureWindow::SetPreviewRate(WPARAM ms) {
    if (!connection_) return FALSE;
    // A rate of 0 becomes 1 ms and 100000 becomes 60000. WPARAM is unsigned, so a negative number
    // from the sender arrives as a huge one and also ends at 60000.
    previewMs_ = static_cast<UINT>(std::clamp<WPARAM>(ms, 1, 60000));
    StartTimer();
    return TRUE;
}

// The one timer is reused, and starting it while it runs restarts it with the new interval. Its
// callback holds a bare `this`, which works because the window owns the timer.
void CaptureWindow::StartTimer() {
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        QObject::connect(timer_.get(), &QTimer::timeout, [this] { Tick(); });
    }
    timer_->start(static_cast<int>(previewMs_));
}

// Callbacks inside a tick may pump messages and so tick again or destroy the window. Deletion
// therefore waits until depth_ is back to 0, and no member may be touched after it. Only the
// outermost tick clears ticking_.
void CaptureWindow::Tick() {
    ++depth_;
    const bool outer = !ticking_;
    ticking_ = true;
    TickNow();
    if (--depth_ == 0 && destroyed_) {
        delete this; // still ticking: the timer goes later
        return;
    }
    if (outer) ticking_ = false;
}

void CaptureWindow::TickNow() {
    if (session_) {
        if (inputFilter_ && inputFilter_->AbortRequested()) session_->Stop();
        // A capture that ended on its own, or by the abort above, is finished on the first tick
        // that finds it stopped.
        if (!session_->Running())
            FinishCapture();
        else {
            DeliverCaptureErrors();
            UpdateProgress();
        }
    }
    // Tested after the capture part because the error and status callbacks there may have
    // disconnected the driver.
    if (!connection_ || !connection_->feed) return;
    // While a capture runs, the capture reports its source's failure itself.
    if (!connection_->failureReported && !session_) {
        const std::string failure = connection_->feed->Failure();
        if (!failure.empty()) {
            // Set before reporting, so a tick nested in the error callback does not report the
            // same failure again. The return follows because that callback may also have dropped
            // the connection.
            connection_->failureReported = true;
            ReportError(IDS_CAP_DRIVER_ERROR, failure);
            return;
        }
    }
    if (!preview_ || !connection_) return;
    // Only the newest frame is taken: if the source moved from 7 to 10 between ticks, 8 and 9 are
    // never shown. ShowFrame records the number before the frame callback runs, so a nested tick
    // does not deliver the same frame twice.
    if (auto latest = connection_->feed->Latest(); latest && latest->number != shownNumber_) {
        ShowFrame(*latest);
        CallFrameCallback(*latest);
    }
}

// The frame is kept even when there is no widget to draw it. An empty target size asks for the
// picture at its own size.
void CaptureWindow::ShowFrame(const SourceFrame& frame) {
    shownNumber_ = frame.number;
    frameBuffer_ = frame;
    if (!widget_) return;
    // Scaled to the window in the conversion itself: a large frame is never converted whole
    // only to be shrunk when painted.
    const QSize target = scale_ ? widget_->size() : QSize();
    widget_->SetImage(previewConverter_->ToImage(*frame.frame, target));
}

} // namespace glimra::vfw
