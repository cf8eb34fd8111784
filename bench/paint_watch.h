// Watches every capture window's preview paint in this process: counts the paints that show a
// frame not shown before and hands each such frame, once painted, to a callback.
#pragma once

#include <QImage>
#include <QObject>

#include <functional>

namespace glimra::bench {

class PaintWatch : public QObject {
  public:
    // `painted` gets the frame's image and CLOCK_MONOTONIC (ns) at the end of its paint.
    explicit PaintWatch(std::function<void(const QImage&, long long)> painted = {});
    ~PaintWatch() override;

    long long Shown() const { return shown_; }
    void Reset() { shown_ = 0; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<void(const QImage&, long long)> painted_;
    long long shown_ = 0;
    qint64 lastKey_ = 0; // the QImage cache key of the frame painted last
};

} // namespace glimra::bench
