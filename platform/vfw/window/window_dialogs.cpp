// The driver's dialogs: Format, Source, Display and Compression.
#include "vfw/window/capture_window.h"

#include <algorithm>

#include "vfw/dialogs/driver_dialog_forms.h"
#include "vfw/drivers/video_sources.h"

namespace glimra::vfw {

LRESULT CaptureWindow::FormatDialog() {
    if (!connection_ || Capturing()) return FALSE;
    const VideoFormat current = CurrentFormat();
    const auto offered =
        HasFrames() ? connection_->feed->OfferedFormats() : PatternFormats(current.frameRate);
    const auto chosen = AskVideoFormat(offered, current);
    // The window may have been destroyed or disconnected while the dialog was open, so this is
    // tested before connection_ is used again.
    if (destroyed_ || !connection_) return FALSE;
    if (!chosen) return TRUE; // Cancel keeps the format; the dialog itself went well
    // The frame rate is not compared: a choice that differs in rate alone does not reopen the
    // source.
    if (chosen->width == current.width && chosen->height == current.height &&
        chosen->pixelFormat == current.pixelFormat)
        return TRUE;
    wantFormat_ = *chosen;
    return ChangeSource(HasFrames() ? connection_->sourceId : std::string(), *chosen) ? TRUE
                                                                                      : FALSE;
}

LRESULT CaptureWindow::SourceDialog() {
    if (!connection_ || Capturing()) return FALSE;
    const std::string current = HasFrames() ? connection_->sourceId : "testpattern";
    const auto chosen = AskVideoSource(ListVideoSources(), current);
    if (destroyed_ || !connection_) return FALSE;
    // A scripted driver shows the dialog, but whatever is chosen there is ignored and still counts
    // as success.
    if (!chosen || !HasFrames() || connection_->scripted) return TRUE;
    bool changed = false;
    for (const SourceControl& c : chosen->controls) {
        // Read again for each control, so a value that an earlier setting altered is compared as
        // it now stands. A control missing from this list is set regardless.
        const auto before = SourceControls(chosen->sourceId);
        const auto it = std::find_if(before.begin(), before.end(),
                                     [&](const SourceControl& b) { return b.name == c.name; });
        if (it != before.end() && it->value == c.value) continue;
        std::string error;
        // Stops at the first refusal; controls set before it keep their new values.
        if (!SetSourceControl(chosen->sourceId, c.name, c.value, error)) {
            ReportError(IDS_CAP_INFO, error);
            return FALSE;
        }
        changed = true;
    }
    if (chosen->sourceId != current || (changed && SourceControlsNeedReopen(chosen->sourceId))) {
        if (!ChangeSource(chosen->sourceId, CurrentFormat())) return FALSE;
        // Remembered only once the source has opened, because Connect uses it for the next
        // connection.
        chosenSource_ = chosen->sourceId;
    }
    return TRUE;
}

LRESULT CaptureWindow::DisplayDialog() {
    // GetDriverCaps announces a display dialog under the same condition, so the two must change
    // together.
    if (!connection_ || !(connection_->scripted && connection_->scripted->overlayInUse))
        return FALSE; // only a source with overlay has display settings
    ShowDisplayDialog();
    return TRUE;
}

LRESULT CaptureWindow::CompressionDialog() {
    if (!connection_ || Capturing()) return FALSE;
    // Cancelling leaves codec_ and codecChosen_ as they were and is still answered with TRUE.
    if (auto chosen = AskCompression(AvailableVideoCodecs(), codec_)) {
        codec_ = *chosen;
        codecChosen_ = true;
    }
    return destroyed_ ? FALSE : TRUE;
}

} // namespace glimra::vfw
