/*
 * Asks the user through the driver's dialogs and hands a choice on to the connection or the
 * capture that keeps it. Format and Source look at the window and the driver again once the dialog
 * closes, because messages handled meanwhile may have ended either. The sender reads the answer as
 * success or failure, and a cancelled dialog counts as success.
 */
#include "vfw/window/window_dialogs.h"

#include "vfw/dialogs/driver_dialog_forms.h"

namespace glimra::vfw {

LRESULT WindowDialogs::Format() {
    const VideoFormat current = connection_.Format();
    const auto chosen = AskVideoFormat(connection_.OfferedFormats(), current);
    if (window_.Life().Destroyed() || !connection_.Connected()) return FALSE;
    if (!chosen) return TRUE; // Cancel keeps the format; the dialog itself went well
    if (chosen->width == current.width && chosen->height == current.height &&
        chosen->pixelFormat == current.pixelFormat)
        return TRUE;
    // Reached only with a real change: the same size and pixel format returned above without
    // touching the connection.
    return connection_.ChooseFormat(*chosen, capture_.Rate(), window_.Errors()) ? TRUE : FALSE;
}

LRESULT WindowDialogs::Source() {
    const auto chosen = AskVideoSource(connection_.Sources(), connection_.SourceId());
    if (window_.Life().Destroyed() || !connection_.Connected()) return FALSE;
    if (!chosen) return TRUE;
    return connection_.ApplySourceChoice(*chosen, capture_.Rate(), window_.Errors()) ? TRUE : FALSE;
}

LRESULT WindowDialogs::Display() {
    if (!connection_.Overlay()) return FALSE; // only a device with overlay has display settings
    ShowDisplayDialog();
    return TRUE;
}

LRESULT WindowDialogs::Compression() {
    if (auto chosen = AskCompression(AvailableVideoCodecs(), capture_.Codec()))
        capture_.ChooseCodec(*chosen);
    // The codec is kept by the capture, not the driver, so only a destroyed window turns the
    // answer to FALSE.
    return window_.Life().Destroyed() ? FALSE : TRUE;
}

} // namespace glimra::vfw
