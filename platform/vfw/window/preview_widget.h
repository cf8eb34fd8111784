// The capture window's client area: the current frame, scaled to the window or at image size,
// and a capture's progress over it. Internal to platform/vfw.
#pragma once

#include "vfw/window/progress_layout.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

namespace glimra::vfw {

class PreviewWidget : public QWidget {
  public:
    PreviewWidget();
    void SetImage(QImage image);
    void SetScale(bool scale);
    void SetScroll(QPoint scroll);
    // Lines shown over the frame while a capture runs; empty for none. Kept, and neither laid
    // out nor painted, while the widget cannot be seen.
    void SetProgress(const QString& text);
    const QImage& Image() const { return image_; }
    const QString& Progress() const { return progress_; }
    // Shown, its window neither minimised nor hidden from view (not exposed).
    bool Seen() const;
    // The progress lines' layout, for the tests.
    const ProgressLayout& ProgressLines() const { return lines_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QFont ProgressFont() const;
    // Lays the progress lines out where they are painted, with their shade's box.
    void PlaceProgress();

    QImage image_;
    bool scale_ = false;
    QPoint scroll_;
    QString progress_;
    ProgressLayout lines_;
    bool placed_ = false; // lines_ and progressBox_ hold progress_ at the widget's size
    QRect progressBox_;   // where the progress lines and their shade are painted
};

} // namespace glimra::vfw
