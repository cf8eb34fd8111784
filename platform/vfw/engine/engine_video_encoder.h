// Turns source frames into the video packets of a capture file: uncompressed bottom-up DIB
// rows, or the output of an FFmpeg encoder. Internal to platform/vfw.
#pragma once

#include "vfw/engine/capture_engine.h"
#include "vfw/engine/capture_rules.h"
#include "vfw/engine/ffmpeg_handles.h"

#include <functional>
#include <memory>
#include <sys/uio.h>
#include <vector>

namespace glimra::vfw::engine {

struct VideoSpec {
    int width = 0;
    int height = 0;
    AVPixelFormat sourceFormat = AV_PIX_FMT_BGR24;
    AVRational slot{int(kDefaultFramePeriodUs), 1000000}; // one frame slot, as a time base
    VideoCodecChoice codec;
    // The source's own Motion JPEG frames go to the file as they are (codec is then unused).
    bool passThrough = false;
    // Uncompressed frames of a YUYV source stay YUYV ('YUY2' rows, top down) instead of
    // becoming RGB.
    bool keepYuyv = false;
};

// An uncompressed frame handed over without copying it: the packet's data is a stand-in of the
// right size, and whoever writes the packet writes `rows` in its place.
struct RowGather {
    const std::uint8_t* standIn = nullptr;
    std::size_t size = 0;
    std::vector<iovec> rows;
};

class VideoEncoder {
  public:
    // `gather` is set when the packet's bytes are to be taken from it.
    using PacketSink = std::function<bool(AVPacket*, const RowGather* gather)>;
    // Null with `error` (IDS_CAP_COMPRESSOR_ERROR) when the codec cannot be set up.
    static std::unique_ptr<VideoEncoder> Create(const VideoSpec& video, CaptureError& error);
    ~VideoEncoder();

    // Codec parameters of the stream the packets belong to.
    void FillParameters(AVCodecParameters* par) const;
    AVRational TimeBase() const { return video_.slot; }
    // Encodes `frame` into slot `slot`; every packet ready goes to `sink` (false from the sink
    // stops and fails the call without a compressor error).
    bool Encode(const AVFrame& frame, std::int64_t slot, const PacketSink& sink,
                CaptureError& error);
    // Hands a compressed frame of a pass-through stream to `sink` as it is, in slot `slot`.
    bool Pass(const AVPacket& packet, std::int64_t slot, const PacketSink& sink,
              CaptureError& error);
    bool PassesThrough() const { return video_.passThrough; }
    // Drains the frames an encoder still holds.
    bool Flush(const PacketSink& sink, CaptureError& error);

  private:
    explicit VideoEncoder(const VideoSpec& video) : video_(video) {}
    bool EncodeRaw(const AVFrame& frame, std::int64_t slot, const PacketSink& sink,
                   CaptureError& error);
    bool Drain(const PacketSink& sink, CaptureError& error);
    // A frame in the encoder's format, converted from `frame` or referencing it.
    AVFrame* Prepare(const AVFrame& frame, CaptureError& error);
    bool Scale(const AVFrame& src, AVFrame* dst, CaptureError& error);
    AVFrame* WritableFrame();
    bool Yuyv() const { return target_ == AV_PIX_FMT_YUYV422; }
    // Motion JPEG takes full-range YUV.
    bool FullRange() const { return ctx_ && ctx_->color_range == AVCOL_RANGE_JPEG; }

    VideoSpec video_;
    AVPixelFormat target_ = AV_PIX_FMT_BGR24;
    CodecContextPtr ctx_;        // null for uncompressed frames
    PacketPtr packet_;           // reused for every frame
    FramePtr input_;             // the frame handed to the encoder
    FramePtr flipped_;           // a view of a source frame upside down
    std::vector<FramePtr> pool_; // conversion targets, reused once the encoder lets go
    SwsPtr sws_;
    int swsWidth_ = 0, swsHeight_ = 0;
    AVPixelFormat swsFormat_ = AV_PIX_FMT_NONE;
    int dibStride_ = 0;
    AVBufferRef* standIn_ = nullptr; // zeros, never written; sized for one DIB frame
    RowGather gather_;
};

} // namespace glimra::vfw::engine
