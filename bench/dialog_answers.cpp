/*
 * Drives a modal driver dialog without a user: a hook is installed, a message opens the dialog,
 * and the hook picks the entry and closes it before the message returns.
 */
#include "bench/dialog_answers.h"

#include "vfw/dialogs/driver_dialogs.h"
#include "vfw/vfw.h"

#include <QComboBox>
#include <QDialog>

namespace glimra::bench {

namespace {

// Sends `message`, answering the dialog it opens by choosing `value` in its list `list`.
bool ChooseInDialog(HWND cap, UINT message, const char* list, const std::string& value) {
    bool found = false;
    glimra::vfw::testing::OnDriverDialogShown([&](QDialog& dialog) {
        auto* box = dialog.findChild<QComboBox*>(list);
        // Matches the entry's data, not its visible text. A missing list gives -1 too, so `box` is
        // not touched below.
        const int index = box ? box->findData(QString::fromStdString(value)) : -1;
        if (index < 0) {
            dialog.reject();
            return;
        }
        box->setCurrentIndex(index);
        found = true;
        dialog.accept();
    });
    const bool ok = SendMessageA(cap, message, 0, 0) != 0;
    // The hook refers to locals of this call and must be gone before it returns.
    glimra::vfw::testing::OnDriverDialogShown({});
    return ok && found;
}

} // namespace

bool ChooseSource(HWND cap, const std::string& sourceId) {
    return ChooseInDialog(cap, WM_CAP_DLG_VIDEOSOURCE, "source", sourceId);
}

bool ChooseCodec(HWND cap, const std::string& encoder) {
    return ChooseInDialog(cap, WM_CAP_DLG_VIDEOCOMPRESSION, "codec", encoder);
}

} // namespace glimra::bench
