/*
 * Asks for a frame size and a pixel format through two dependent lists. The sizes are gathered
 * once from the offered formats; the pixel formats are filled again whenever the size changes, so
 * that they fit the size selected. The current format serves as the fallback throughout, which
 * keeps both lists from being empty. On OK the two selections are written over a copy of the
 * current format.
 */
#include "vfw/dialogs/driver_dialog_forms.h"
#include "vfw/dialogs/driver_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace glimra::vfw {

namespace {

QString PixelFormatLabel(AVPixelFormat f) {
    switch (f) {
    case AV_PIX_FMT_BGR24:
        return "RGB, 24 bits";
    case AV_PIX_FMT_BGR0:
        return "RGB, 32 bits";
    case AV_PIX_FMT_YUYV422:
        return "YUY2 (4:2:2), 16 bits";
    case AV_PIX_FMT_UYVY422:
        return "UYVY (4:2:2), 16 bits";
    case AV_PIX_FMT_YUV420P:
        return "I420 (4:2:0), 12 bits";
    case AV_PIX_FMT_YUVJ422P:
        return "Motion JPEG";
    default:
        // Formats without a case show libavutil's own name, or "unknown" where it has none.
        return av_get_pix_fmt_name(f) ? av_get_pix_fmt_name(f) : "unknown";
    }
}

QString SizeLabel(int w, int h) {
    return QString("%1 x %2").arg(w).arg(h);
}

} // namespace

std::optional<VideoFormat> AskVideoFormat(const std::vector<VideoFormat>& offered,
                                          const VideoFormat& current) {
    QDialog dialog;
    dialog.setWindowTitle("Video Format");
    auto* sizes = new QComboBox(&dialog);
    sizes->setObjectName("frameSize");
    auto* pixels = new QComboBox(&dialog);
    pixels->setObjectName("pixelFormat");

    std::vector<std::pair<int, int>> sizeList;
    for (const VideoFormat& f : offered)
        if (std::find(sizeList.begin(), sizeList.end(), std::pair{f.width, f.height}) ==
            sizeList.end())
            sizeList.emplace_back(f.width, f.height);
    // The current size is listed even when it is not offered, so that the dialog opens on it and
    // OK without a change keeps it.
    if (std::find(sizeList.begin(), sizeList.end(), std::pair{current.width, current.height}) ==
        sizeList.end())
        sizeList.emplace_back(current.width, current.height);
    for (auto [w, h] : sizeList) {
        sizes->addItem(SizeLabel(w, h), QSize(w, h));
        if (w == current.width && h == current.height) sizes->setCurrentIndex(sizes->count() - 1);
    }
    auto fillPixels = [&] {
        const QSize size = sizes->currentData().toSize();
        // The list is empty on the first call, so the current format is the one to keep; later
        // calls try to keep the user's selection across a change of size.
        const int keep = pixels->count() ? pixels->currentData().toInt() : current.pixelFormat;
        pixels->clear();
        for (const VideoFormat& f : offered)
            if (f.width == size.width() && f.height == size.height() &&
                pixels->findData(static_cast<int>(f.pixelFormat)) < 0)
                pixels->addItem(PixelFormatLabel(f.pixelFormat), static_cast<int>(f.pixelFormat));
        // Happens for a current size that is not among those offered. One entry is needed, as the
        // result is read from the selected item's data.
        if (pixels->count() == 0)
            pixels->addItem(PixelFormatLabel(current.pixelFormat),
                            static_cast<int>(current.pixelFormat));
        const int index = pixels->findData(keep);
        pixels->setCurrentIndex(index >= 0 ? index : 0);
    };
    fillPixels();
    // Connected after the sizes are in, because adding the first item already changes the index;
    // hence the direct call above.
    QObject::connect(sizes, &QComboBox::currentIndexChanged, &dialog, fillPixels);

    auto* buttons = NewOkCancelButtons(dialog);
    auto* layout = new QFormLayout(&dialog);
    layout->addRow("Frame size:", sizes);
    layout->addRow("Pixel format:", pixels);
    layout->addRow(buttons);

    if (RunDriverDialog(dialog) != QDialog::Accepted) return std::nullopt;
    // Starting from the current format carries over the fields the dialog does not ask for, such
    // as the frame rate.
    VideoFormat chosen = current;
    const QSize size = sizes->currentData().toSize();
    chosen.width = size.width();
    chosen.height = size.height();
    chosen.pixelFormat = static_cast<AVPixelFormat>(pixels->currentData().toInt());
    chosen.layoutAsked = true;
    return chosen;
}

} // namespace glimra::vfw
