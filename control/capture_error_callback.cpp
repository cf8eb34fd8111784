/*
 * Passes a reported error to the control's events, then shows it in a dialog; a driver error also
 * asks whether to terminate.
 */
#include "capture_error_callback.h"

#include "capture_events.h"

#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vfw/vfw.h"

#include <string>

LRESULT CaptureErrorCallback(HWND hwnd, int id, const char* text) {
    if (id != 0) {
        // The host hears of it first: the dialogs below may end the program.
        if (CaptureEvents* events = CaptureEvents::Of(hwnd)) events->Report(id, text);
        // Null text counts as empty, so the message is then just the id.
        std::string message = text ? text : "";
        message += std::to_string(id);
        MessageDlg(message, mtError, {mbOK}, 0);
    }
    if (id == IDS_CAP_DRIVER_ERROR) {
        if (MessageDlg("Terminate the application?", mtInformation, {mbYes, mbNo}, 0) == mrYes)
            Application->Terminate();
    }
    return 0;
}
