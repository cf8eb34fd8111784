// Grabbing frames, the clipboard, DIB files and palettes.
#include "vfw/window/frame_store.h"

#include "vfw/engine/capture_rules.h"
#include "vfw/files/dib_file.h"
#include "vfw/files/file_names.h"
#include "vfw/window/capture_file.h"
#include "vfw/window/preview.h"

#include <QClipboard>
#include <QGuiApplication>

namespace glimra::vfw {

void FrameStore::Show(const SourceFrame& frame, Preview& preview) {
    preview.Show(frame);
    Keep(frame);
}

// Without a feed, or when decoding fails, the smaller picture already kept is painted instead. A
// decoded frame replaces the buffer, so the next call need not decode it again.
void FrameStore::ShowAgain(VideoFeed* feed, Preview& preview) {
    if (!buffer_) return;
    if (!buffer_->frame && feed) {
        if (auto whole = feed->Completed(*buffer_)) buffer_ = std::move(whole);
    }
    preview.Show(*buffer_);
}

// A frame without its full-size picture brings no callback, because WithDib returns early for it.
// The header and the rows it points to are valid only until the callback returns.
void FrameStore::CallBack(const SourceFrame& frame, CAPVIDEOCALLBACK callback, HWND hwnd) {
    if (!callback) return;
    WithDib(frame, [hwnd, callback](std::vector<std::uint8_t>& rows) {
        VIDEOHDR header{};
        header.lpData = rows.data();
        header.dwBufferLength = header.dwBytesUsed = static_cast<DWORD>(rows.size());
        header.dwFlags = VHDR_DONE | VHDR_KEYFRAME;
        callback(hwnd, &header);
    });
}

LRESULT FrameStore::Grab(VideoFeed* feed, bool stopPreview, Preview& preview,
                         CAPVIDEOCALLBACK callback, const WindowContext& window) {
    if (feed) {
        // The buffer's number makes the wait skip the frame already held: with frame 41 kept, only
        // 42 or later will do.
        const std::int64_t after = buffer_ ? buffer_->number : -1;
        auto frame = Await(*feed, after, window.Errors());
        if (!frame) return FALSE;
        // The frame is shown and kept before the callback runs, so code called from there finds it
        // in the buffer. The callback works on the local copy, which a nested grab cannot replace.
        Show(*frame, preview);
        CallBack(*frame, callback, window.Handle());
    }
    // Reached only after a successful grab or without a feed; a grab that timed out leaves preview
    // and overlay as they were.
    if (stopPreview) preview.Off();
    return TRUE;
}

LRESULT FrameStore::CopyOut(VideoFeed* feed, const Reporter& report) {
    if (!feed) return TRUE;
    // This may block for a first frame, but a frame already in the buffer is used as it is, not
    // replaced by a newer one.
    auto frame = Current(*feed, "copied to the clipboard", IDS_CAP_NO_FRAME_CAP_ERROR, report);
    if (!frame) return FALSE;
    const QImage image = converter_.ToImage(*frame->frame);
    if (image.isNull()) {
        report(IDS_CAP_OUTOFMEM, "The current frame cannot be converted for the clipboard.");
        return FALSE;
    }
    QGuiApplication::clipboard()->setImage(image);
    return TRUE;
}

LRESULT FrameStore::SaveDib(LPARAM name, bool connected, VideoFeed* feed,
                            const std::string& capturePath, const Reporter& report) {
    // The name is read before the connection is looked at, and without a feed the answer is TRUE
    // although no file is written.
    auto target = CaptureFile::ReadName(name, IDS_CAP_CANTOPEN, "the DIB file", report);
    if (!target || !connected) return FALSE;
    if (!feed) return TRUE;
    auto frame = Current(*feed, "saved as a DIB file", IDS_CAP_ERRORDIBSAVE, report);
    if (!frame) return FALSE;
    const BgrImage image = converter_.ToBgr(*frame->frame);
    const std::string described = CaptureFile::Describe(*target);
    // Tested before WriteDibFile, so a failed conversion does not touch the target file.
    if (image.pixels.empty()) {
        report(IDS_CAP_ERRORDIBSAVE,
               "The current frame cannot be converted for the DIB file " + described + ".");
        return FALSE;
    }
    DibError error;
    if (!WriteDibFile(MapFileName(*target), image, capturePath, error)) {
        if (error.opening)
            report(IDS_CAP_CANTOPEN,
                   "Cannot create the DIB file " + described + ": " + error.reason + ".");
        else
            report(IDS_CAP_ERRORDIBSAVE,
                   "Writing the DIB file " + described + " failed: " + error.reason + ".");
        return FALSE;
    }
    return TRUE;
}

LRESULT FrameStore::AutoPalette(WPARAM frames, LPARAM colours,
                                const std::function<VideoFeed*()>& feed,
                                const WindowContext& window) {
    // Both arguments are checked before the feed is asked for, so bad values are refused even on a
    // driver without frames.
    auto refused = CheckPaletteColours(colours);
    if (!refused) refused = CheckPaletteFrames(frames);
    if (refused) {
        window.Error(refused->id, refused->text);
        return FALSE;
    }
    if (!feed()) return TRUE;
    window.Status(IDS_CAP_STAT_OPTPAL_BUILD, "Creating an optimal palette");
    if (!BuildPalette(feed, frames, static_cast<int>(colours), window.Errors())) return FALSE;
    window.Status(0, "");
    // BuildPalette returns true once it has sampled a frame, even if the palette came out empty,
    // so the palette itself decides the answer.
    return HasPalette() ? TRUE : FALSE;
}

LRESULT FrameStore::ManualPalette(WPARAM sampleThisFrame, LPARAM colours, VideoFeed* feed,
                                  const Reporter& report) {
    // The colour count is taken only while no samples are held. If the first sample came with 256,
    // a later call passing 16 still leads to a palette of 256.
    if (!Sampling()) {
        if (auto refused = CheckPaletteColours(colours)) {
            report(refused->id, refused->text);
            return FALSE;
        }
        manualColours_ = static_cast<int>(colours);
    }
    if (!feed) return TRUE;
    if (sampleThisFrame) {
        // The sample about to be taken is counted too: with 9 held, the check is made for 10.
        if (auto refused = CheckPaletteFrames(manualSamples_.size() + 1)) {
            report(refused->id, refused->text);
            return FALSE;
        }
        return Sample(*feed) ? TRUE : FALSE;
    }
    if (!Sampling()) return FALSE;
    // Building empties the samples, so the next call begins a new series with its own colour
    // count.
    return BuildSampledPalette() ? TRUE : FALSE;
}

} // namespace glimra::vfw
