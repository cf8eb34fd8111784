// Message dialogs.
#pragma once

#include <set>
#include <string>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp
};
using TMsgDlgButtons = std::set<TMsgDlgBtn>;

// Shows a modal dialog centred on the screen with `text`, the kind's caption and icon
// (mtError "Error", mtInformation "Information", mtWarning "Warning", mtConfirmation
// "Confirm") and the buttons in the order of TMsgDlgBtn; returns the modal result of the
// button chosen. Enter chooses the default button (OK, else Yes, the first otherwise);
// Escape chooses Cancel, else No, else OK when that is the only button; closing the dialog
// otherwise, or the application ending, gives mrCancel.
int MessageDlg(const std::string& text, TMsgDlgType kind, const TMsgDlgButtons& buttons,
               int helpContext);
