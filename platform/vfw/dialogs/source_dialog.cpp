/*
 * Lets the user pick a video source and adjust its picture controls while the dialog is open.
 * Selecting a source reads its controls into the rows; an edit is set on the device at once and
 * the controls read back are shown. LiveControls remembers the first reading of each source
 * visited, from which Cancel restores them all and OK all but the chosen one. A second, plain
 * dialog just states that there are no display settings.
 */
#include "vfw/dialogs/control_rows.h"
#include "vfw/dialogs/driver_dialog_forms.h"
#include "vfw/dialogs/driver_dialogs.h"
#include "vfw/dialogs/live_controls.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>

namespace glimra::vfw {

std::optional<SourceChoice> AskVideoSource(const std::vector<SourceInfo>& sources,
                                           const std::string& current) {
    QDialog dialog;
    dialog.setWindowTitle("Video Source");
    auto* list = new QComboBox(&dialog);
    list->setObjectName("source");
    for (const SourceInfo& s : sources) {
        list->addItem(QString::fromStdString(s.label), QString::fromStdString(s.id));
        // If no source has the current id, the list stays on its first entry.
        if (s.id == current) list->setCurrentIndex(list->count() - 1);
    }
    auto* layout = new QFormLayout(&dialog);
    layout->addRow("Source:", list);
    auto* controlsBox = new QWidget(&dialog);
    auto* controlsLayout = new QFormLayout(controlsBox);
    controlsLayout->setContentsMargins(0, 0, 0, 0);
    layout->addRow(controlsBox);
    auto* problem = new QLabel(&dialog);
    problem->setObjectName("controlError");
    problem->setWordWrap(true);
    layout->addRow(problem);

    // The controls take each change at once, so that the picture and the states of the others
    // (inactive under an automatic one) show it; Cancel puts them back.
    LiveControls live;
    auto selected = [&] { return list->currentData().toString().toStdString(); };
    // The callback refers to rows inside its own initialiser, which works because it first runs on
    // an edit, after construction.
    ControlRows rows(*controlsLayout, [&](const SourceControl& control, int value) {
        std::vector<SourceControl> now;
        std::string error;
        const bool set = live.Set(selected(), control.name, value, now, error);
        problem->setText(set ? QString() : QString::fromStdString(error));
        // Shown after a failed set too, so that the widget returns to the value the device holds.
        rows.Show(now);
    });
    auto fillControls = [&] {
        problem->clear();
        rows.Show(live.Read(selected()));
    };
    fillControls();
    QObject::connect(list, &QComboBox::currentIndexChanged, &dialog, fillControls);

    auto* buttons = NewOkCancelButtons(dialog);
    layout->addRow(buttons);
    // OK with an empty list has no source to return and is treated as Cancel.
    if (RunDriverDialog(dialog) != QDialog::Accepted || list->currentIndex() < 0) {
        live.Restore();
        return std::nullopt;
    }
    const std::string chosen = selected();
    live.Restore(chosen); // the sources not chosen keep what they had
    // Reading again does not replace the remembered first reading, so Changed still compares with
    // the state before the user's edits.
    return SourceChoice{chosen, live.Read(chosen), live.Changed(chosen)};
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
