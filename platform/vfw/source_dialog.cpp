/*
 * Builds two small modal dialogs in code and runs each through RunDriverDialog, which returns once
 * the user has closed it. One lets the user pick a video source and hands back its id, the other
 * only shows a message. Neither changes a driver: acting on the chosen id is up to the caller.
 */
#include "vfw/driver_dialog_forms.h"
#include "vfw/driver_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>

namespace glimra::vfw {

std::optional<std::string> AskVideoSource(const std::vector<SourceInfo>& sources,
                                          const std::string& current) {
    // The dialog lives on the stack and owns the widgets parented to it, so the list is still
    // there to be read after the dialog closes and nothing is deleted by hand.
    QDialog dialog;
    dialog.setWindowTitle("Video Source");
    auto* list = new QComboBox(&dialog);
    list->setObjectName("source");
    for (const SourceInfo& s : sources) {
        list->addItem(QString::fromStdString(s.label), QString::fromStdString(s.id));
        // count() - 1 is the item just added. Without a match the combo box stays on its first
        // item.
        if (s.id == current) list->setCurrentIndex(list->count() - 1);
    }
    auto* controls = new QLabel("This source has no picture controls.", &dialog);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QFormLayout(&dialog);
    layout->addRow("Source:", list);
    layout->addRow(controls);
    layout->addRow(buttons);
    if (RunDriverDialog(dialog) != QDialog::Accepted) return std::nullopt;
    // With no sources there is no current item, and OK then returns an empty string rather than
    // nullopt.
    return list->currentData().toString().toStdString();
}

void ShowDisplayDialog() {
    QDialog dialog;
    dialog.setWindowTitle("Video Display");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    auto* layout = new QFormLayout(&dialog);
    layout->addRow(new QLabel("The overlay has no display settings.", &dialog));
    layout->addRow(buttons);
    RunDriverDialog(dialog);
}

} // namespace glimra::vfw
