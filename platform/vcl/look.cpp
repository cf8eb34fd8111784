// Colours, fonts and text alignment of the design mapped onto Qt's, and captions drawn with them.
#include "vcl/vcl_qt.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QPalette>
#include <QStyleFactory>
#include <cmath>

namespace glimra::vcl {

namespace {

QColor SystemColor(unsigned index) {
    switch (index) {
    case 5:
        return QColor(255, 255, 255); // clWindow
    case 8:
        return QColor(0, 0, 0); // clWindowText
    case 13:
        return QColor(0, 0, 128); // clHighlight
    case 14:
        return QColor(255, 255, 255); // clHighlightText
    case 16:
        return QColor(128, 128, 128); // clBtnShadow
    case 17:
        return QColor(128, 128, 128); // clGrayText
    case 18:
        return QColor(0, 0, 0); // clBtnText
    case 20:
        return QColor(255, 255, 255); // clBtnHighlight
    case 1:
        return QColor(0, 128, 128); // clBackground
    case 2:
        return QColor(0, 0, 128); // clActiveCaption
    case 3:
        return QColor(128, 128, 128); // clInactiveCaption
    case 9:
        return QColor(255, 255, 255); // clCaptionText
    case 6:
        return QColor(0, 0, 0); // clWindowFrame
    case 7:
        return QColor(0, 0, 0); // clMenuText
    default:
        return QColor(192, 192, 192); // clBtnFace, clMenu, clScrollBar, borders
    }
}

QString Substitute(const std::string& name) {
    // Liberation Sans has the metrics the classic sans-serif designs were laid out with.
    static const QStringList sans = {"Liberation Sans", "DejaVu Sans"};
    QString family = ToQString(name);
    if (name == "MS Sans Serif" || name == "System" || name == "Arial" || name == "Helvetica" ||
        name == "Tahoma" || name == "Verdana" || name.empty()) {
        const QStringList installed = QFontDatabase::families();
        for (const QString& f : sans)
            if (installed.contains(f)) return f;
        return sans.front();
    }
    if (name == "Times New Roman") return "Liberation Serif";
    if (name == "Courier New" || name == "Courier") return "Liberation Mono";
    return family;
}

} // namespace

QColor ToQColor(TColor color) {
    const auto c = static_cast<std::uint32_t>(color);
    if ((c & 0xFF000000u) == 0x80000000u) return SystemColor(c & 0xFFu);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

Qt::Alignment ToQtAlignment(TAlignment alignment) {
    switch (alignment) {
    case taLeftJustify:
        return Qt::AlignLeft;
    case taRightJustify:
        return Qt::AlignRight;
    case taCenter:
        return Qt::AlignHCenter;
    }
    return {};
}

void DrawCaption(QPainter& p, const QRect& r, int flags, const std::string& caption,
                 const TFont& font) {
    p.setFont(ToQFont(font));
    p.setPen(ToQColor(font.Color()));
    p.drawText(r, flags, ToQString(caption));
}

QFont ToQFont(const TFont& font) {
    QFont f(Substitute(font.Name()));
    // A negative height is the character height; a positive one the cell height, leading
    // included.
    const int h = font.Height();
    int pixels = h < 0 ? -h : static_cast<int>(std::lround(h * 0.82));
    if (pixels <= 0) pixels = 11;
    f.setPixelSize(pixels);
    const TFontStyles style = font.Style();
    f.setBold(style.count(fsBold) != 0);
    f.setItalic(style.count(fsItalic) != 0);
    f.setUnderline(style.count(fsUnderline) != 0);
    f.setStrikeOut(style.count(fsStrikeOut) != 0);
    // The bitmap sans-serif designs set narrower than their scalable stand-in.
    if (font.Name() == "MS Sans Serif" || font.Name() == "System") f.setStretch(94);
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

void EnsureClassicLook() {
    static bool done = false;
    if (done || !qApp) return;
    done = true;
    // The designs were drawn for the classic 3D controls; a user's style override wins.
    if (!qEnvironmentVariableIsEmpty("QT_STYLE_OVERRIDE")) return;
    if (QStyle* style = QStyleFactory::create("Windows")) QApplication::setStyle(style);
}

void DetachWidget(QWidget* widget) {
    widget->setProperty("glimraDetached", true);
    widget->blockSignals(true);
    for (QObject* child : widget->findChildren<QObject*>())
        child->blockSignals(true);
}

bool Detached(const QWidget* widget) {
    return widget->property("glimraDetached").toBool();
}

void ApplyLook(QWidget* widget, TControl& control) {
    widget->setFont(ToQFont(*control.Font()));
    QPalette pal = widget->palette();
    const QColor text = ToQColor(control.Font()->Color());
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::ButtonText, text);
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::Window, ToQColor(control.Color()));
    pal.setColor(QPalette::Button, ToQColor(clBtnFace));
    widget->setPalette(pal);
    widget->setEnabled(control.Enabled());
    widget->setToolTip(ToQString(control.Hint()));
}

} // namespace glimra::vcl
