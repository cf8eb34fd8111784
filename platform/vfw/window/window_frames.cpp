// Grabbing frames, the clipboard, and palettes.
#include "vfw/window/capture_window.h"

#include "vfw/engine/capture_rules.h"

#include <QClipboard>
#include <QGuiApplication>

namespace glimra::vfw {

// Waits for a frame newer than the one kept, shows it, then gives it to the frame callback. A
// driver without frames in memory skips all that and still succeeds.
LRESULT CaptureWindow::GrabFrame(bool stopPreview) {
    if (!connection_.Connected() || Capturing()) return FALSE;
    if (VideoFeed* feed = connection_.Feed()) {
        // With no frame kept, -1 lies below any number counted from 0, so the first frame will do;
        // with frame 41 kept, the wait is for a later one.
        const std::int64_t after = frames_.Buffer() ? frames_.Buffer()->number : -1;
        auto frame = FrameStore::Await(*feed, after, {}, Reporter());
        if (!frame) return FALSE;
        ShowFrame(*frame);
        CallFrameCallback(*frame);
    }
    // A failed wait has returned by now, so the preview goes on when no frame came.
    if (stopPreview) preview_.Off();
    return TRUE;
}

void CaptureWindow::CallFrameCallback(const SourceFrame& frame) {
    const CAPVIDEOCALLBACK callback = callbacks_.Frame();
    if (!callback) return;
    // Handle and callback are copied into the lambda, so the call itself reads nothing from this
    // window, which the callback may send messages to.
    const HWND hwnd = hwnd_;
    frames_.WithDib(frame, [hwnd, callback](std::vector<std::uint8_t>& rows) {
        VIDEOHDR header{};
        // The header is a local that points into `rows`: a callback that wants the pixels after it
        // returns must copy them.
        header.lpData = rows.data();
        header.dwBufferLength = header.dwBytesUsed = static_cast<DWORD>(rows.size());
        header.dwFlags = VHDR_DONE | VHDR_KEYFRAME;
        callback(hwnd, &header);
    });
}

LRESULT CaptureWindow::EditCopy() {
    if (!connection_.Connected()) return FALSE;
    VideoFeed* feed = connection_.Feed();
    if (!feed) return TRUE; // a driver without frames in memory answers and copies nothing
    auto frame =
        frames_.Current(*feed, {IDS_CAP_NO_FRAME_CAP_ERROR, "copied to the clipboard"}, Reporter());
    if (!frame) return FALSE;
    const QImage image = frames_.Converter().ToImage(*frame->frame);
    if (image.isNull()) {
        ReportError(IDS_CAP_OUTOFMEM, "The current frame cannot be converted for the clipboard.");
        return FALSE;
    }
    QGuiApplication::clipboard()->setImage(image);
    return TRUE;
}

LRESULT CaptureWindow::PaletteAuto(WPARAM frames, LPARAM colours) {
    if (!connection_.Connected() || Capturing()) return FALSE;
    // Colours are checked before frames, and only the first refusal is told.
    auto refused = CheckPaletteColours(colours);
    if (!refused) refused = CheckPaletteFrames(frames);
    if (refused) {
        ReportError(refused->id, refused->text);
        return FALSE;
    }
    // The arguments were checked before this, so bad ones are refused even by a driver that has no
    // frames to build from.
    if (!connection_.Feed()) return TRUE;
    ReportStatus(IDS_CAP_STAT_OPTPAL_BUILD, "Creating an optimal palette");
    // The status callback may have ended the driver or the window.
    const auto feed = [this] { return lifecycle_.Destroyed() ? nullptr : connection_.Feed(); };
    // The lookup is passed instead of a pointer, so the feed is fetched after the report above and
    // not held across it.
    if (!frames_.BuildPalette(feed, frames, static_cast<int>(colours), Reporter())) return FALSE;
    ReportStatus(0, "");
    return frames_.HasPalette() ? TRUE : FALSE;
}

// A nonzero `sampleThisFrame` adds one frame to the series; zero builds the palette from the
// frames gathered so far.
LRESULT CaptureWindow::PaletteManual(WPARAM sampleThisFrame, LPARAM colours) {
    if (!connection_.Connected() || Capturing()) return FALSE;
    // The colour count is read only by the call that opens a series; while one is open, later
    // values are ignored.
    if (!frames_.Sampling()) {
        if (auto refused = CheckPaletteColours(colours)) {
            ReportError(refused->id, refused->text);
            return FALSE;
        }
        frames_.SampleColours(static_cast<int>(colours));
    }
    VideoFeed* feed = connection_.Feed();
    if (!feed) return TRUE;
    if (sampleThisFrame) {
        // Checks the count as it would be with this frame added: after 4 samples, 5 is tested.
        if (auto refused = CheckPaletteFrames(frames_.Samples() + 1)) {
            ReportError(refused->id, refused->text);
            return FALSE;
        }
        return frames_.Sample(*feed) ? TRUE : FALSE;
    }
    if (!frames_.Sampling()) return FALSE;
    return frames_.BuildSampledPalette() ? TRUE : FALSE;
}

} // namespace glimra::vfw
