#include "vfw/window/progress_layout.h"

#include <QList>
#include <QPainter>
#include <QStringView>

#include <algorithm>
#include <cmath>

namespace glimra::vfw {

namespace {

// Any text may be shown; past this many different words the kept ones are dropped.
constexpr int kMostKept = 256;

} // namespace

ProgressLayout::ProgressLayout() : metrics_(font_) {}

void ProgressLayout::SetFont(const QFont& font) {
    if (font == font_) return;
    font_ = font;
    metrics_ = QFontMetricsF(font_);
    kept_.clear();
    placed_.clear();
}

bool ProgressLayout::IsNumber(const QString& word) {
    bool digit = false;
    for (const QChar c : word) {
        if (c.isDigit())
            digit = true;
        else if (c != u'.' && c != u',')
            return false;
    }
    return digit;
}

const ProgressLayout::Word& ProgressLayout::Kept(const QString& word) {
    if (auto it = kept_.constFind(word); it != kept_.constEnd()) return *it;
    if (kept_.size() >= kMostKept) kept_.clear();
    Word w;
    w.text = QStaticText(word);
    w.text.setTextFormat(Qt::PlainText);
    w.text.prepare(QTransform(), font_);
    w.width = metrics_.horizontalAdvance(word);
    return *kept_.insert(word, std::move(w));
}

qreal ProgressLayout::Add(const QString& word, qreal x, qreal y) {
    if (!IsNumber(word)) {
        const Word& w = Kept(word);
        placed_.push_back({w.text, QPointF(x, y)});
        return w.width;
    }
    // Digits have no kerning between them: a number is its characters side by side.
    qreal width = 0;
    for (const QChar c : word) {
        const Word& w = Kept(QString(c));
        placed_.push_back({w.text, QPointF(x + width, y)});
        width += w.width;
    }
    return width;
}

QRect ProgressLayout::Place(const QString& text, QPoint at, int width) {
    placed_.clear();
    if (text.isEmpty()) return {};
    const qreal space = Kept(QStringLiteral(" ")).width;
    const qreal lineHeight = metrics_.height();
    // A word's line is known once its width is: measured, then placed.
    const auto measure = [&](const QString& word) {
        if (!IsNumber(word)) return Kept(word).width;
        qreal w = 0;
        for (const QChar c : word)
            w += Kept(QString(c)).width;
        return w;
    };
    // Lines as Qt spaces them: each after the one before and the font's leading, on a whole
    // pixel.
    const qreal leading = metrics_.leading();
    qreal bottom = -leading;
    qreal top = 0;
    const auto nextLine = [&] {
        top = std::ceil(bottom + leading);
        bottom = top + lineHeight;
    };
    qreal widest = 0;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        nextLine();
        qreal x = 0;
        for (const QStringView part : line.split(u' ', Qt::SkipEmptyParts)) {
            const QString word = part.toString();
            const qreal w = measure(word);
            if (x > 0 && x + space + w > width) {
                widest = std::max(widest, x);
                x = 0;
                nextLine();
            }
            if (x > 0) x += space;
            x += Add(word, x, top);
        }
        widest = std::max(widest, x);
    }
    for (Placed& p : placed_)
        p.at += QPointF(at);
    return QRect(at, QSize(int(std::ceil(widest)), int(std::ceil(bottom))));
}

void ProgressLayout::Draw(QPainter& painter) const {
    painter.setFont(font_);
    for (const Placed& p : placed_)
        painter.drawStaticText(p.at, p.text);
}

} // namespace glimra::vfw
