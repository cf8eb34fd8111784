// Motion JPEG frames made into the picture a preview shows, in 32-bit pixels at exactly the
// size shown. A frame shown smaller is decoded by FFmpeg's decoder at the least of the JPEG's
// reduced sizes (1/2, 1/4, 1/8 a side: its reduced inverse DCTs leave out the detail finer than
// that) that still covers the size shown, and converted and scaled in one pass; one shown at
// its own size is decoded by libjpeg-turbo straight into the picture's pixels, which costs
// less than FFmpeg's decode and a conversion after it. Internal to platform/vfw.
//
// Threads: one object per thread that makes pictures; the pictures it hands out may be read
// and freed on any.
#pragma once

#include "vfw/engine/ffmpeg_handles.h"
#include "vfw/vocabulary/capture_types.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace glimra::vfw {

// How many times a JPEG of `width` x `height` can be halved (at most 3) and still be at least
// `shownWidth` x `shownHeight`.
int JpegReduction(int width, int height, int shownWidth, int shownHeight);

class ShownPictures {
  public:
    ShownPictures();
    ~ShownPictures();
    ShownPictures(const ShownPictures&) = delete;
    ShownPictures& operator=(const ShownPictures&) = delete;

    // `packet` (one JPEG of a frame `frameWidth` x `frameHeight`) as a picture of `width` x
    // `height` in AV_PIX_FMT_RGB32; null when it does not decode, is damaged, or a size is not
    // a picture's.
    std::shared_ptr<const AVFrame> Make(const AVPacket& packet, int frameWidth, int frameHeight,
                                        int width, int height);

  private:
    struct JpegLib;
    std::shared_ptr<const AVFrame> Whole(const AVPacket& packet, int width, int height);
    std::shared_ptr<const AVFrame> Reduced(const AVPacket& packet, int reduction, int frameWidth,
                                           int frameHeight, int width, int height);
    // A picture of `width` x `height` from the pool, rows of 32-bit pixels.
    AVFrame* NewPicture(int width, int height);

    std::unique_ptr<JpegLib> jpegLib_;
    CodecContextPtr reducing_; // FFmpeg's decoder, opened at `reduction_`
    int reduction_ = -1;
    FramePtr decoded_;
    SwsPtr scaler_;
    AVBufferPool* pool_ = nullptr;
    int poolBytes_ = 0;
};

namespace testing {
// The Motion JPEG decodes of this process so far: whole (FFmpeg's decoder, or a preview's at
// full size) and reduced, with the size of the last reduced one before it was scaled.
struct JpegDecodes {
    std::int64_t whole = 0;
    std::int64_t reduced = 0;
    int reducedWidth = 0;
    int reducedHeight = 0;
};
JpegDecodes CountedJpegDecodes();
// Counts one decode of `width` x `height` from a frame of `frameWidth` x `frameHeight`.
void CountJpegDecode(int width, int height, int frameWidth, int frameHeight);
} // namespace testing

} // namespace glimra::vfw
