// Grabbing frames, the clipboard, and palettes.
#include "vfw/window/capture_window.h"

#include "vfw/engine/capture_rules.h"

#include <QClipboard>
#include <QGuiApplication>

namespace glimra::vfw {

LRESULT CaptureWindow::GrabFrame(bool stopPreview) {
    if (!connection_.Connected() || Capturing()) return FALSE;
    if (VideoFeed* feed = connection_.Feed()) {
        const std::int64_t after = frames_.Buffer() ? frames_.Buffer()->number : -1;
        auto frame = FrameStore::Await(*feed, after, {}, Reporter());
        if (!frame) return FALSE;
        ShowFrame(*frame);
        CallFrameCallback(*frame);
    }
    if (stopPreview) preview_.Off();
    return TRUE;
}

void CaptureWindow::CallFrameCallback(const SourceFrame& frame) {
    const CAPVIDEOCALLBACK callback = callbacks_.Frame();
    if (!callback) return;
    const HWND hwnd = hwnd_;
    frames_.WithDib(frame, [hwnd, callback](std::vector<std::uint8_t>& rows) {
        VIDEOHDR header{};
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
    auto refused = CheckPaletteColours(colours);
    if (!refused) refused = CheckPaletteFrames(frames);
    if (refused) {
        ReportError(refused->id, refused->text);
        return FALSE;
    }
    if (!connection_.Feed()) return TRUE;
    ReportStatus(IDS_CAP_STAT_OPTPAL_BUILD, "Creating an optimal palette");
    std::vector<BgrImage> samples;
    std::int64_t after = -1;
    for (WPARAM i = 0; i < frames; ++i) {
        // Asked each time: the status callback may have ended the driver or the window.
        VideoFeed* feed = lifecycle_.Destroyed() ? nullptr : connection_.Feed();
        auto frame = feed ? feed->WaitNewer(after, FrameStore::kWait) : std::nullopt;
        if (!frame) {
            if (samples.empty()) {
                ReportError(IDS_CAP_NO_FRAME_CAP_ERROR,
                            "No frame arrived from the video source to build a palette from.");
                return FALSE;
            }
            break;
        }
        after = frame->number;
        samples.push_back(frames_.Converter().ToBgr(*frame->frame));
    }
    frames_.palette = MedianCutPalette(samples, static_cast<int>(colours));
    ReportStatus(0, "");
    return frames_.palette.empty() ? FALSE : TRUE;
}

LRESULT CaptureWindow::PaletteManual(WPARAM sampleThisFrame, LPARAM colours) {
    if (!connection_.Connected() || Capturing()) return FALSE;
    if (frames_.manualSamples.empty()) {
        if (auto refused = CheckPaletteColours(colours)) {
            ReportError(refused->id, refused->text);
            return FALSE;
        }
        frames_.manualColours = static_cast<int>(colours);
    }
    VideoFeed* feed = connection_.Feed();
    if (!feed) return TRUE;
    if (sampleThisFrame) {
        if (auto refused = CheckPaletteFrames(frames_.manualSamples.size() + 1)) {
            ReportError(refused->id, refused->text);
            return FALSE;
        }
        auto frame = feed->WaitNewer(-1, FrameStore::kWait);
        if (!frame) return FALSE;
        frames_.manualSamples.push_back(frames_.Converter().ToBgr(*frame->frame));
        return TRUE;
    }
    if (frames_.manualSamples.empty()) return FALSE;
    frames_.palette = MedianCutPalette(frames_.manualSamples, frames_.manualColours);
    frames_.manualSamples.clear();
    return frames_.palette.empty() ? FALSE : TRUE;
}

} // namespace glimra::vfw
