/*
 * Builds the source form, whose picture sliders follow the selected source, and a plain notice for
 * the display dialog. fillControls rebuilds the sliders from SourceControls and keeps controls and
 * sliders in step, so that index i means the same control in both. Moving a slider applies nothing
 * here: after OK the values are copied into the returned SourceChoice.
 */
#include "vfw/dialogs/driver_dialog_forms.h"
#include "vfw/dialogs/driver_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSlider>

namespace glimra::vfw {

std::optional<SourceChoice> AskVideoSource(const std::vector<SourceInfo>& sources,
                                           const std::string& current) {
    QDialog dialog;
    dialog.setWindowTitle("Video Source");
    auto* list = new QComboBox(&dialog);
    list->setObjectName("source");
    for (const SourceInfo& s : sources) {
        list->addItem(QString::fromStdString(s.label), QString::fromStdString(s.id));
        if (s.id == current) list->setCurrentIndex(list->count() - 1);
    }
    auto* layout = new QFormLayout(&dialog);
    layout->addRow("Source:", list);
    // A layout of its own lets fillControls drop the sliders without touching the source row or
    // the buttons.
    auto* controlsBox = new QWidget(&dialog);
    auto* controlsLayout = new QFormLayout(controlsBox);
    controlsLayout->setContentsMargins(0, 0, 0, 0);
    layout->addRow(controlsBox);

    std::vector<SourceControl> controls;
    std::vector<QSlider*> sliders;
    auto fillControls = [&] {
        // removeRow deletes the row's widgets, so the pointers in sliders dangle until the clear()
        // below. Slider moves made for the source before are lost.
        while (controlsLayout->rowCount() > 0)
            controlsLayout->removeRow(0);
        sliders.clear();
        controls = SourceControls(list->currentData().toString().toStdString());
        if (controls.empty())
            controlsLayout->addRow(new QLabel("This source has no picture controls."));
        for (const SourceControl& c : controls) {
            auto* slider = new QSlider(Qt::Horizontal);
            slider->setObjectName(QString::fromStdString(c.name));
            // The range goes first: a new slider spans 0 to 99 and would cut a value of 128 to 99.
            slider->setRange(c.minimum, c.maximum);
            slider->setValue(c.value);
            sliders.push_back(slider);
            controlsLayout->addRow(QString::fromStdString(c.name) + ":", slider);
        }
    };
    fillControls();
    QObject::connect(list, &QComboBox::currentIndexChanged, &dialog, fillControls);

    auto* buttons = NewOkCancelButtons(dialog);
    layout->addRow(buttons);
    // With no sources listed, OK counts as Cancel.
    if (RunDriverDialog(dialog) != QDialog::Accepted || list->currentIndex() < 0)
        return std::nullopt;
    SourceChoice choice{list->currentData().toString().toStdString(), controls};
    for (std::size_t i = 0; i < sliders.size(); ++i)
        choice.controls[i].value = sliders[i]->value();
    return choice;
}

void ShowDisplayDialog() {
    QDialog dialog;
    dialog.setWindowTitle("Video Display");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    auto* layout = new QFormLayout(&dialog);
    layout->addRow(new QLabel("The overlay has no display settings.", &dialog));
    layout->addRow(buttons);
    // There is no choice to report, so the result is dropped.
    RunDriverDialog(dialog);
}

} // namespace glimra::vfw
