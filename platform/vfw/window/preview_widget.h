// The capture window's client area: the current frame, scaled to the window or at image size,
// and a capture's progress over it. Internal to platform/vfw.
#pragma once

#include <QFont>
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
    // Lines shown over the frame while a capture runs; empty for none.
    void SetProgress(const QString& text);
    const QImage& Image() const { return image_; }
    const QString& Progress() const { return progress_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QFont ProgressFont() const;
    QRect ProgressBox() const; // where the progress lines and their shade are painted

    QImage image_;
    bool scale_ = false;
    QPoint scroll_;
    QString progress_;
    QRect progressBox_;
};

} // namespace glimra::vfw
