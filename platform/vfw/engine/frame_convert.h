// Source frames into the pixel layouts the window needs. Internal to platform/vfw.
#pragma once

#include "vfw/engine/ffmpeg_handles.h"
#include "vfw/vocabulary/capture_types.h"

#include <QImage>

#include <cstdint>
#include <vector>

namespace glimra::vfw {

// Makes `scaler` ready to turn `from` frames of `width` x `height` into `to` at `toWidth` x
// `toHeight`, keeping it from its last use where those are the same. A JPEG's full-range
// layouts go in as their plain twins with the range set: named as they are, swscale would make
// a new context on every call. False when swscale cannot.
bool ReadyScaler(SwsPtr& scaler, int width, int height, AVPixelFormat from, int toWidth,
                 int toHeight, AVPixelFormat to, int flags);

class FrameConverter {
  public:
    // RGB888 (or RGB32, which paints without a further conversion) at the frame's size, or
    // scaled to `size` in the same pass; null when the frame cannot be converted.
    QImage ToImage(const AVFrame& frame, QSize size = {},
                   QImage::Format format = QImage::Format_RGB888);
    BgrImage ToBgr(const AVFrame& frame); // empty pixels when it cannot be converted
    // The frame as a DIB's pixel data: BGR24 rows, bottom row first, each padded to 4 bytes.
    // False (and `out` empty) when it cannot be converted.
    bool ToDib(const AVFrame& frame, std::vector<std::uint8_t>& out);

  private:
    bool Convert(const AVFrame& frame, AVPixelFormat to, int width, int height, std::uint8_t* data,
                 int stride);
    SwsPtr context_;
};

} // namespace glimra::vfw
