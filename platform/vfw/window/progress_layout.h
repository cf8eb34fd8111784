// A capture's progress lines over the preview, placed without shaping text each time the counts
// change: each word is laid out once for the font and kept, a number is put together from its
// characters' kept layouts, and the lines are broken at spaces by adding up the kept widths.
// Internal to platform/vfw; window thread only.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPointF>
#include <QRect>
#include <QStaticText>
#include <QString>

#include <vector>

class QPainter;

namespace glimra::vfw {

class ProgressLayout {
  public:
    ProgressLayout();

    // The font of the lines; the kept words go when it changes.
    void SetFont(const QFont& font);
    const QFont& Font() const { return font_; }
    // Places `text` (lines apart at '\n', words at ' ') from `at`, breaking a line before a
    // word that would pass `width` pixels; returns the rectangle its lines take (empty for no
    // text).
    QRect Place(const QString& text, QPoint at, int width);
    // Draws the text last placed.
    void Draw(QPainter& painter) const;

    // The word layouts kept, for the tests: a count that grows with each new count shown means
    // numbers are laid out anew.
    int KeptWords() const { return int(kept_.size()); }

  private:
    struct Word {
        QStaticText text;
        qreal width = 0;
    };
    struct Placed {
        QStaticText text;
        QPointF at;
    };
    const Word& Kept(const QString& word);
    // Adds the word at x on the line at y; returns its width.
    qreal Add(const QString& word, qreal x, qreal y);
    static bool IsNumber(const QString& word);

    QFont font_;
    QFontMetricsF metrics_;
    QHash<QString, Word> kept_;
    std::vector<Placed> placed_;
};

} // namespace glimra::vfw
