/*
 * Builds the compressor form, runs it through RunDriverDialog and turns its controls into a
 * VideoCodecChoice. Row i of the combo box is codecs[i], and updateQuality relies on that when it
 * looks up hasQuality.
 */
#include "vfw/dialogs/driver_dialog_forms.h"
#include "vfw/dialogs/driver_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

namespace glimra::vfw {

std::optional<VideoCodecChoice> AskCompression(const std::vector<CodecInfo>& codecs,
                                               const VideoCodecChoice& current) {
    QDialog dialog;
    dialog.setWindowTitle("Video Compression");
    auto* list = new QComboBox(&dialog);
    list->setObjectName("codec");
    for (const CodecInfo& c : codecs) {
        list->addItem(QString::fromStdString(c.label), QString::fromStdString(c.encoder));
        // If no encoder matches, Qt leaves the first row selected.
        if (c.encoder == current.encoder) list->setCurrentIndex(list->count() - 1);
    }
    auto* quality = new QSpinBox(&dialog);
    quality->setObjectName("quality");
    quality->setRange(1, 100);
    quality->setValue(current.quality);
    auto updateQuality = [&] {
        // An empty list has index -1, taken as 0 here; 0 < size() then fails and the box is
        // disabled.
        const auto i = static_cast<std::size_t>(std::max(0, list->currentIndex()));
        quality->setEnabled(i < codecs.size() && codecs[i].hasQuality);
    };
    updateQuality();
    QObject::connect(list, &QComboBox::currentIndexChanged, &dialog, updateQuality);
    auto* buttons = NewOkCancelButtons(dialog);
    auto* layout = new QFormLayout(&dialog);
    layout->addRow("Compressor:", list);
    layout->addRow("Quality:", quality);
    layout->addRow(buttons);
    if (RunDriverDialog(dialog) != QDialog::Accepted || list->currentIndex() < 0)
        return std::nullopt;
    // The quality is returned even for a codec without the setting, whose box is disabled.
    return VideoCodecChoice{list->currentData().toString().toStdString(), quality->value()};
}

} // namespace glimra::vfw
