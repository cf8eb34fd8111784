/*
 * Runs a dialog on the window layer's loop instead of QDialog::exec, waiting for a flag that the
 * finished signal sets. A test hook can answer the dialog before the loop starts.
 */
#include "vfw/dialogs/driver_dialogs.h"

#include "win/winapi.h"

#include <QDialogButtonBox>

namespace glimra::vfw {

namespace {
std::function<void(QDialog&)>& Hook() {
    static std::function<void(QDialog&)> hook;
    return hook;
}
} // namespace

void testing::OnDriverDialogShown(std::function<void(QDialog&)> hook) {
    Hook() = std::move(hook);
}

int RunDriverDialog(QDialog& dialog) {
    bool finished = false;
    int result = QDialog::Rejected;
    // Connected before show() and the hook: a hook that calls accept() at once sets finished, and
    // the loop is then skipped.
    QObject::connect(&dialog, &QDialog::finished, [&](int r) {
        finished = true;
        result = r;
    });
    dialog.setModal(true);
    dialog.show();
    // A copy is called, so the hook may replace or remove itself while it runs.
    if (auto hook = Hook()) hook(dialog);
    if (!finished && !RunModalLoop([&] { return finished; }))
        dialog.reject(); // the quit request ends the dialog as Cancel
    dialog.hide();
    return finished ? result : QDialog::Rejected;
}

QDialogButtonBox* NewOkCancelButtons(QDialog& dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

} // namespace glimra::vfw
