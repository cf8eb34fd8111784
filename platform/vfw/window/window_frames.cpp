// Grabbing frames, the clipboard, and palettes.
#include "vfw/window/capture_window.h"

#include "vfw/engine/capture_rules.h"
#include "vfw/engine/frame_convert.h"
#include "vfw/engine/palette.h"

#include <QClipboard>
#include <QGuiApplication>

namespace glimra::vfw {

namespace {
// Takes frames from the connection's feed and hands them to the display, the frame callback, the
// clipboard or the palette builder. The handlers need a connection, and where HasFrames() is false
// they succeed without touching picture data. frameBuffer_ is the frame held between calls:
// copying reuses it, while grabbing waits for a later one. Waits happen inside the handler, up to
// kFrameWait for each frame, so a silent source holds up the caller that long.
constexpr std::chrono::milliseconds kFrameWait{3000};
}

// Needs a live connection_ with a feed, which EditCopy checks beforehand. A held frame is returned
// at once, even if the feed has newer ones; otherwise the first frame to arrive is stored, so that
// later calls see the same picture. The feed's own failure text, when there is one, replaces the
// timeout message.
std::optional<SourceFrame> CaptureWindow::CurrentFrame(int errorId, const char* what) {
    if (frameBuffer_) return frameBuffer_;
    if (auto frame = connection_->feed->WaitNewer(-1, kFrameWait)) {
        frameBuffer_ = frame;
        return frame;
    }
    const std::string failure = connection_->feed->Failure();
    ReportError(errorId,
                std::string("No frame to be ") + what + ": " +
                    (failure.empty() ? "the video source delivered none within " +
                                           std::to_string(kFrameWait.count() / 1000) + " seconds."
                                     : failure));
    return std::nullopt;
}

LRESULT CaptureWindow::GrabFrame(bool stopPreview) {
    if (!connection_ || Capturing()) return FALSE;
    if (HasFrames()) {
        // Frame numbers order the wait: with frame 41 held, only 42 or later will do. With nothing
        // held, -1 lets the first frame through.
        const std::int64_t after = frameBuffer_ ? frameBuffer_->number : -1;
        auto frame = connection_->feed->WaitNewer(after, kFrameWait);
        if (!frame) {
            const std::string failure = connection_->feed->Failure();
            ReportError(failure.empty() ? IDS_CAP_NO_FRAME_CAP_ERROR : IDS_CAP_DRIVER_ERROR,
                        failure.empty()
                            ? "No frame arrived from the video source within " +
                                  std::to_string(kFrameWait.count() / 1000) + " seconds."
                            : failure);
            return FALSE;
        }
        ShowFrame(*frame);
        CallFrameCallback(*frame);
    }
    // A failed grab has already returned, so preview and overlay stay as they were. A driver
    // without frames gets here too and has both switched off.
    if (stopPreview) preview_ = overlay_ = false;
    return TRUE;
}

void CaptureWindow::CallFrameCallback(const SourceFrame& frame) {
    const CAPVIDEOCALLBACK callback = frameCallback_;
    if (!callback) return;
    // Taken from the member so that a grab from within the callback gets rows of its own.
    std::vector<std::uint8_t> rows = std::move(frameDib_);
    if (converter_->ToDib(*frame.frame, rows)) {
        VIDEOHDR header{};
        // The header points into rows, so the data is good only during the callback; a later grab
        // may reuse the storage.
        header.lpData = rows.data();
        header.dwBufferLength = header.dwBytesUsed = static_cast<DWORD>(rows.size());
        header.dwFlags = VHDR_DONE | VHDR_KEYFRAME;
        callback(hwnd_, &header);
    }
    // Handing the storage back lets the next frame reuse its allocation. If the callback grabbed a
    // frame itself, the rows that inner call left in frameDib_ are replaced here.
    frameDib_ = std::move(rows);
}

LRESULT CaptureWindow::EditCopy() {
    if (!connection_) return FALSE;
    if (!HasFrames()) return TRUE; // a scripted driver without frames answers and copies nothing
    auto frame = CurrentFrame(IDS_CAP_NO_FRAME_CAP_ERROR, "copied to the clipboard");
    if (!frame) return FALSE;
    const QImage image = converter_->ToImage(*frame->frame);
    if (image.isNull()) {
        ReportError(IDS_CAP_OUTOFMEM, "The current frame cannot be converted for the clipboard.");
        return FALSE;
    }
    QGuiApplication::clipboard()->setImage(image);
    return TRUE;
}

// Both arguments are checked before any waiting starts. The palette is built from up to `frames`
// different frames, and a timeout ends the sampling early: if 5 are asked for and the fourth does
// not come, the first three are used. Only a timeout before the first sample is an error.
LRESULT CaptureWindow::PaletteAuto(WPARAM frames, LPARAM colours) {
    if (!connection_ || Capturing()) return FALSE;
    auto refused = CheckPaletteColours(colours);
    if (!refused) refused = CheckPaletteFrames(frames);
    if (refused) {
        ReportError(refused->id, refused->text);
        return FALSE;
    }
    if (!HasFrames()) return TRUE;
    ReportStatus(IDS_CAP_STAT_OPTPAL_BUILD, "Creating an optimal palette");
    std::vector<BgrImage> samples;
    std::int64_t after = -1;
    for (WPARAM i = 0; i < frames; ++i) {
        auto frame = connection_->feed->WaitNewer(after, kFrameWait);
        if (!frame) {
            if (samples.empty()) {
                ReportError(IDS_CAP_NO_FRAME_CAP_ERROR,
                            "No frame arrived from the video source to build a palette from.");
                return FALSE;
            }
            break;
        }
        // Without this step the next wait could return the same frame again.
        after = frame->number;
        samples.push_back(converter_->ToBgr(*frame->frame));
    }
    palette_ = MedianCutPalette(samples, static_cast<int>(colours));
    ReportStatus(0, "");
    return palette_.empty() ? FALSE : TRUE;
}

// Works over several calls: a non-zero sampleThisFrame adds one frame, and zero builds the palette
// from those gathered. The colour count is taken while no samples are held and ignored afterwards,
// so calls with (1, 256), (1, 16) and (0, 0) build a 256-colour palette from two frames.
LRESULT CaptureWindow::PaletteManual(WPARAM sampleThisFrame, LPARAM colours) {
    if (!connection_ || Capturing()) return FALSE;
    if (manualSamples_.empty()) {
        if (auto refused = CheckPaletteColours(colours)) {
            ReportError(refused->id, refused->text);
            return FALSE;
        }
        manualColours_ = static_cast<int>(colours);
    }
    if (!HasFrames()) return TRUE;
    if (sampleThisFrame) {
        // The count includes the frame about to be taken, so one too many is refused before the
        // wait and the samples so far are kept.
        if (auto refused = CheckPaletteFrames(manualSamples_.size() + 1)) {
            ReportError(refused->id, refused->text);
            return FALSE;
        }
        auto frame = connection_->feed->WaitNewer(-1, kFrameWait);
        if (!frame) return FALSE;
        manualSamples_.push_back(converter_->ToBgr(*frame->frame));
        return TRUE;
    }
    if (manualSamples_.empty()) return FALSE;
    palette_ = MedianCutPalette(manualSamples_, manualColours_);
    // Emptying the list, even if no palette came out, lets the next call set a new colour count.
    manualSamples_.clear();
    return palette_.empty() ? FALSE : TRUE;
}

} // namespace glimra::vfw
