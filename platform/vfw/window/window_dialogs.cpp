// The driver's dialogs: Format, Source, Display and Compression.
#include "vfw/window/capture_window.h"

#include "vfw/dialogs/driver_dialog_forms.h"

namespace glimra::vfw {

LRESULT CaptureWindow::FormatDialog() {
    if (!connection_.Connected() || Capturing()) return FALSE;
    const VideoFormat current = connection_.Format();
    const auto chosen = AskVideoFormat(connection_.Driver().OfferedFormats(), current);
    if (lifecycle_.Destroyed() || !connection_.Connected()) return FALSE;
    if (!chosen) return TRUE; // Cancel keeps the format; the dialog itself went well
    if (chosen->width == current.width && chosen->height == current.height &&
        chosen->pixelFormat == current.pixelFormat)
        return TRUE;
    connection_.WantFormat(*chosen);
    return ChangeSource(std::string(), *chosen) ? TRUE : FALSE;
}

LRESULT CaptureWindow::SourceDialog() {
    if (!connection_.Connected() || Capturing()) return FALSE;
    const auto chosen =
        AskVideoSource(connection_.Driver().Sources(), connection_.Driver().SourceId());
    if (lifecycle_.Destroyed() || !connection_.Connected()) return FALSE;
    if (!chosen) return TRUE;
    std::optional<std::string> changedTo;
    CaptureError error{};
    const bool applied = connection_.ApplySourceChoice(*chosen, capture_.Rate(), changedTo, error);
    if (changedTo || !applied) FeedChanged();
    if (!applied) {
        ReportError(error.id, error.text);
        return FALSE;
    }
    return TRUE;
}

LRESULT CaptureWindow::DisplayDialog() {
    if (!connection_.Connected() || !connection_.Driver().OverlayInUse())
        return FALSE; // only a device with overlay has display settings
    ShowDisplayDialog();
    return TRUE;
}

LRESULT CaptureWindow::CompressionDialog() {
    if (!connection_.Connected() || Capturing()) return FALSE;
    if (auto chosen = AskCompression(AvailableVideoCodecs(), capture_.Codec()))
        capture_.ChooseCodec(*chosen);
    return lifecycle_.Destroyed() ? FALSE : TRUE;
}

} // namespace glimra::vfw
