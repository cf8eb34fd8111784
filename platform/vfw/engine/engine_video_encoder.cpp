/*
 * Turns captured frames into the packets of a video stream by one of three routes that Create
 * picks: uncompressed DIB rows, an FFmpeg encoder, or compressed packets passed on as they are.
 * Only the encoder route has a ctx_, and Encode, Flush and FillParameters branch on that. Frames
 * that differ from the target format or size go through Scale first. Packets reach the caller's
 * sink with times counted in slots; packet_ is reused, so a sink must reference or copy what it
 * wants to keep before it returns. An encoder may hold frames back, so Flush has to follow the
 * last Encode.
 */
#include "vfw/engine/engine_video_encoder.h"

#include <algorithm>
#include <cstring>
#include <thread>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace glimra::vfw::engine {

int EngineThreads() {
    // hardware_concurrency may return 0 when the count is unknown; the clamp makes that one
    // thread.
    unsigned n = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(n, 1u, 16u));
}

namespace {

// Slices of a frame converted in parallel. Every slice thread costs CPU time of its own (more
// than the conversion saves up to HD at 60 frames per second), so threads are only taken on
// where one thread could fall behind the frame period.
int ConversionThreads(int width, int height, AVRational slot) {
    // The slot is the length of one frame in seconds, so dividing by it multiplies by the frame
    // rate. 1920x1080 at 1/30 is about 62 million pixels a second, over the 55 million of the
    // first limit, and gets 2 threads; 3840x2160 at 1/30 gets 4 if the machine has them.
    const double pixelsPerSecond = double(width) * height / av_q2d(slot);
    if (pixelsPerSecond <= 1280.0 * 720 * 60) return 1;
    return std::min(EngineThreads(), pixelsPerSecond <= 1920.0 * 1080 * 60 ? 2 : 4);
}

// The format an encoder gets: the source's own when the encoder takes it (no conversion),
// else the closest it offers. Motion JPEG uses 4:2:0 full range as players expect. H.264 and
// MPEG-4 Part 2 are always 4:2:0, the one format every player and hardware decoder takes
// (H.264 at 4:4:4 is a profile few of them decode).
AVPixelFormat ChooseFormat(const AVCodec* codec, AVPixelFormat source) {
    if (codec->id == AV_CODEC_ID_H264 || codec->id == AV_CODEC_ID_MPEG4) return AV_PIX_FMT_YUV420P;
    // An encoder without a format list states no restriction, so the source format is kept.
    if (!codec->pix_fmts) return source;
    for (const AVPixelFormat* p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
        if (*p == source) return source;
    if (codec->id == AV_CODEC_ID_MJPEG) return AV_PIX_FMT_YUV420P; // full range, see Create
    return avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, source, 0, nullptr);
}

// Maps the dialog's quality (1-100, 100 best) onto the codec's own scale.
void ApplyQuality(AVCodecContext* ctx, const AVCodec* codec, int quality) {
    quality = std::clamp(quality, 1, 100);
    switch (codec->id) {
    case AV_CODEC_ID_MJPEG:
    case AV_CODEC_ID_MPEG4: {
        // Quality 100 gives 2, 75 gives 2 + 725 / 99 = 9, and 1 gives 31.
        int q = 2 + (100 - quality) * 29 / 99; // qscale 2 (best) .. 31
        ctx->flags |= AV_CODEC_FLAG_QSCALE;
        ctx->global_quality = FF_QP2LAMBDA * q;
        break;
    }
    // Quality 75 gives CRF 1275 / 99 = 12 and quality 1 gives 51; from 97 up the result is held at
    // 1.
    case AV_CODEC_ID_H264: {
        // CRF 0 would be lossless, which leaves the High profile; 1 looks the same.
        av_opt_set_int(ctx->priv_data, "crf", std::max(1, (100 - quality) * 51 / 99), 0);
        av_opt_set(ctx->priv_data, "profile", "high", 0);
        av_opt_set(ctx->priv_data, "preset", "veryfast", 0);
        // Without B-frames packets come out in display order, which suits AVI, whose chunks carry
        // no timestamps.
        ctx->max_b_frames = 0;
        break;
    }
    // Other encoders keep their defaults, so the quality has no effect on them.
    default:
        break;
    }
}

CaptureError CompressorError(const std::string& what, int err) {
    return {IDS_CAP_COMPRESSOR_ERROR, what + ": " + AvErrorText(err)};
}

} // namespace

VideoEncoder::~VideoEncoder() {
    // This drops only the encoder's own reference; a packet still held elsewhere keeps the buffer
    // alive.
    av_buffer_unref(&standIn_);
}

std::unique_ptr<VideoEncoder> VideoEncoder::Create(const VideoSpec& video, CaptureError& error) {
    // The slot is inverted and divided by later on, so a zero in either half has to be refused
    // here.
    if (video.width <= 0 || video.height <= 0 || video.slot.num <= 0 || video.slot.den <= 0) {
        error = {IDS_CAP_COMPRESSOR_ERROR, "Invalid video format for the capture file"};
        return nullptr;
    }
    std::unique_ptr<VideoEncoder> enc(new VideoEncoder(video));
    enc->packet_.reset(av_packet_alloc());
    enc->input_.reset(av_frame_alloc());
    enc->flipped_.reset(av_frame_alloc());
    // Pass-through needs no target format or codec context: Pass only relabels packets, and Encode
    // refuses frames on this route.
    if (video.passThrough) return enc;
    if (IsUncompressed(video.codec)) {
        const bool yuyv = video.keepYuyv && video.sourceFormat == AV_PIX_FMT_YUYV422;
        enc->target_ = yuyv ? AV_PIX_FMT_YUYV422 : AV_PIX_FMT_BGR24;
        const int bits = yuyv ? 16 : 24;
        // DIB rows are padded to 4 bytes. A 24-bit row of 35 pixels is 840 bits, rounded up to
        // 864, which makes a stride of 108 bytes for 105 bytes of pixels.
        enc->dibStride_ = ((video.width * bits + 31) & ~31) / 8;
        return enc;
    }
    const AVCodec* codec = avcodec_find_encoder_by_name(video.codec.encoder.c_str());
    if (!codec || codec->type != AVMEDIA_TYPE_VIDEO) {
        error = {IDS_CAP_COMPRESSOR_ERROR,
                 "The video compressor \"" + video.codec.encoder + "\" is not available"};
        return nullptr;
    }
    enc->ctx_.reset(avcodec_alloc_context3(codec));
    AVCodecContext* ctx = enc->ctx_.get();
    enc->target_ = ChooseFormat(codec, video.sourceFormat);
    ctx->width = video.width;
    ctx->height = video.height;
    ctx->pix_fmt = enc->target_;
    ctx->time_base = video.slot;
    // A slot such as 66667/1000000 does not fit that limit, and the reduced fraction may differ
    // slightly from it. Encode and Drain therefore convert times between slots and this time base
    // rather than assume they are equal.
    if (codec->id == AV_CODEC_ID_MPEG4) // its time base has at most 16 bits each way
        av_reduce(&ctx->time_base.num, &ctx->time_base.den, video.slot.num, video.slot.den, 65535);
    ctx->framerate = av_inv_q(video.slot);
    ctx->thread_count = 0; // as many as the encoder finds useful
    // YUV420P by itself does not say which range it holds, so the context has to be told before it
    // is opened. Scale and Prepare apply the same range to the pixels and the frames.
    if (codec->id == AV_CODEC_ID_MJPEG) ctx->color_range = AVCOL_RANGE_JPEG;
    // This has to come before avcodec_open2, which reads the flags and private options as it opens
    // the encoder.
    ApplyQuality(ctx, codec, video.codec.quality);
    if (int err = avcodec_open2(ctx, codec, nullptr); err < 0) {
        error =
            CompressorError("The video compressor \"" + video.codec.encoder + "\" cannot encode " +
                                std::to_string(video.width) + "x" + std::to_string(video.height),
                            err);
        return nullptr;
    }
    return enc;
}

// Describes the stream for the muxer. With an encoder the opened context is copied, including any
// extradata it produced; the other two routes have no context, so their fields are filled in by
// hand.
void VideoEncoder::FillParameters(AVCodecParameters* par) const {
    if (ctx_) {
        // Some encoders name their layout by the tag (Ut Video); else the muxer picks it.
        avcodec_parameters_from_context(par, ctx_.get());
        return;
    }
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    if (video_.passThrough) {
        par->codec_id = AV_CODEC_ID_MJPEG;
        par->codec_tag = MKTAG('M', 'J', 'P', 'G');
        par->format = AV_PIX_FMT_YUVJ422P;
        par->bits_per_coded_sample = 24;
        par->width = video_.width;
        par->height = video_.height;
        return;
    }
    par->codec_id = AV_CODEC_ID_RAWVIDEO;
    par->codec_tag = Yuyv() ? MKTAG('Y', 'U', 'Y', '2') : 0; // else BI_RGB
    par->format = target_;
    par->bits_per_coded_sample = Yuyv() ? 16 : 24;
    par->width = video_.width;
    par->height = video_.height;
}

bool VideoEncoder::Scale(const AVFrame& src, AVFrame* dst, CaptureError& error) {
    auto format = static_cast<AVPixelFormat>(src.format);
    // The scaler is kept from frame to frame and rebuilt only when the source's size or format
    // changes; the target side stays fixed for the life of the encoder.
    if (!sws_ || swsWidth_ != src.width || swsHeight_ != src.height || swsFormat_ != format) {
        sws_.reset(sws_alloc_context());
        av_opt_set_int(sws_.get(), "srcw", src.width, 0);
        av_opt_set_int(sws_.get(), "srch", src.height, 0);
        av_opt_set_int(sws_.get(), "src_format", format, 0);
        av_opt_set_int(sws_.get(), "dstw", video_.width, 0);
        av_opt_set_int(sws_.get(), "dsth", video_.height, 0);
        av_opt_set_int(sws_.get(), "dst_format", target_, 0);
        // Same-size conversion only resamples chroma, where fast bilinear is as good and cheaper.
        av_opt_set_int(sws_.get(), "sws_flags", SWS_FAST_BILINEAR, 0);
        av_opt_set_int(sws_.get(), "threads",
                       ConversionThreads(video_.width, video_.height, video_.slot), 0);
        if (FullRange()) av_opt_set_int(sws_.get(), "dst_range", 1, 0);
        if (int err = sws_init_context(sws_.get(), nullptr, nullptr); err < 0) {
            // A context that failed to initialise is dropped, so the next frame builds a new one
            // instead of scaling with this one.
            sws_.reset();
            error = CompressorError(std::string("Cannot convert frames from ") +
                                        (av_get_pix_fmt_name(format) ? av_get_pix_fmt_name(format)
                                                                     : "an unknown format"),
                                    err);
            return false;
        }
        swsWidth_ = src.width;
        swsHeight_ = src.height;
        swsFormat_ = format;
    }
    if (int err = sws_scale_frame(sws_.get(), dst, &src); err < 0) {
        error = CompressorError("Frame conversion failed", err);
        return false;
    }
    return true;
}

// Makes one packet of DIB rows, in one of two ways. A frame already in the target layout is not
// copied: the sink gets a list of its rows. Any other frame is converted into the packet's own
// buffer.
bool VideoEncoder::EncodeRaw(const AVFrame& frame, std::int64_t slot, const PacketSink& sink,
                             CaptureError& error) {
    AVPacket* pkt = packet_.get();
    const int size = dibStride_ * video_.height;
    const int h = video_.height;
    const int row = video_.width * (Yuyv() ? 2 : 3);
    // RGB rows go bottom row first, YUV rows top row first.
    const bool bottomUp = !Yuyv();
    av_packet_unref(pkt);
    if (frame.format == target_ && frame.width == video_.width && frame.height == h) {
        // The rows go to the file straight from the source frame.
        if (!standIn_) standIn_ = av_buffer_allocz(size);
        if (!standIn_) {
            error = {IDS_CAP_OUTOFMEM, "Out of memory for a video frame"};
            return false;
        }
        static const std::uint8_t kZeros[4] = {};
        gather_.standIn = standIn_->data;
        gather_.size = std::size_t(size);
        gather_.rows.clear();
        // Rows can merge only when there is no padding between them. A YUYV frame without gaps
        // becomes a single piece; in the bottom-up walk rows join only if the source's linesize is
        // minus the row length. The pieces point into the source frame, so they hold only while
        // that frame is alive.
        for (int i = 0; i < h; ++i) {
            const int y = bottomUp ? h - 1 - i : i;
            auto* start =
                const_cast<std::uint8_t*>(frame.data[0]) + std::ptrdiff_t(y) * frame.linesize[0];
            // Rows that follow each other in memory go as one piece.
            if (dibStride_ == row && !gather_.rows.empty() &&
                static_cast<std::uint8_t*>(gather_.rows.back().iov_base) +
                        gather_.rows.back().iov_len ==
                    start)
                gather_.rows.back().iov_len += std::size_t(row);
            else
                gather_.rows.push_back({start, std::size_t(row)});
            // Padding is at most 3 bytes, so the four zeros are enough for any width.
            if (dibStride_ > row)
                gather_.rows.push_back(
                    {const_cast<std::uint8_t*>(kZeros), std::size_t(dibStride_ - row)});
        }
        pkt->buf = av_buffer_ref(standIn_);
        pkt->data = standIn_->data;
        pkt->size = size;
    } else {
        // Convert straight into the packet.
        if (int err = av_new_packet(pkt, size); err < 0) {
            error = {IDS_CAP_OUTOFMEM, "Out of memory for a video frame"};
            return false;
        }
        AVFrame* dst = flipped_.get();
        av_frame_unref(dst);
        dst->format = target_;
        dst->width = video_.width;
        dst->height = h;
        // The frame borrows the packet's buffer. With a buffer set, sws_scale_frame writes into it
        // instead of allocating one of its own.
        dst->buf[0] = av_buffer_ref(pkt->buf);
        // For bottom-up rows the frame starts at the last row of the packet and steps backwards,
        // so the conversion flips the picture without another pass. At 640x480 in 24 bits it
        // starts at 479 * 1920 = 919680.
        dst->data[0] = pkt->data + (bottomUp ? std::size_t(h - 1) * dibStride_ : 0);
        dst->linesize[0] = bottomUp ? -dibStride_ : dibStride_;
        bool ok = Scale(frame, dst, error);
        av_frame_unref(dst);
        if (!ok) return false;
        // av_new_packet does not clear its data and the conversion fills only the pixels, so
        // without this the padding would carry leftover memory into the file.
        if (dibStride_ > row)
            for (int y = 0; y < h; ++y)
                std::memset(pkt->data + std::size_t(y) * dibStride_ + row, 0, dibStride_ - row);
    }
    pkt->pts = pkt->dts = slot;
    pkt->duration = 1;
    pkt->flags = AV_PKT_FLAG_KEY;
    bool ok = sink(pkt, pkt->data == gather_.standIn ? &gather_ : nullptr);
    av_packet_unref(pkt);
    return ok;
}

// Returns a frame that nobody else references. Frames the encoder still holds are not writable and
// are passed over, so the pool grows to the number in use at once and is then reused. Null means
// that no buffer could be allocated.
AVFrame* VideoEncoder::WritableFrame() {
    for (auto& f : pool_)
        if (av_frame_is_writable(f.get())) return f.get();
    FramePtr f(av_frame_alloc());
    f->format = target_;
    f->width = video_.width;
    f->height = video_.height;
    if (av_frame_get_buffer(f.get(), 0) < 0) return nullptr;
    pool_.push_back(std::move(f));
    return pool_.back().get();
}

AVFrame* VideoEncoder::Prepare(const AVFrame& frame, CaptureError& error) {
    AVFrame* in = input_.get();
    av_frame_unref(in);
    if (frame.format == target_ && frame.width == video_.width && frame.height == video_.height) {
        // The pixels are shared, but input_ has its own fields, so the time, type and quality that
        // Encode sets do not alter the caller's frame.
        if (av_frame_ref(in, &frame) < 0) {
            error = {IDS_CAP_OUTOFMEM, "Out of memory for a video frame"};
            return nullptr;
        }
        return in;
    }
    AVFrame* dst = WritableFrame();
    if (!dst) {
        error = {IDS_CAP_OUTOFMEM, "Out of memory for a video frame"};
        return nullptr;
    }
    if (!Scale(frame, dst, error)) return nullptr;
    if (FullRange()) dst->color_range = AVCOL_RANGE_JPEG;
    av_frame_ref(in, dst);
    return in;
}

// Hands on the packets that are ready, which may be none or several for one frame. EAGAIN means
// the encoder wants another frame and EOF that it has been flushed; both are normal ends. A sink
// that returns false stops the loop, and no error is set here for it.
bool VideoEncoder::Drain(const PacketSink& sink, CaptureError& error) {
    AVPacket* pkt = packet_.get();
    for (;;) {
        int err = avcodec_receive_packet(ctx_.get(), pkt);
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return true;
        if (err < 0) {
            error = CompressorError("The video compressor failed", err);
            return false;
        }
        av_packet_rescale_ts(pkt, ctx_->time_base, video_.slot);
        bool ok = sink(pkt, nullptr);
        av_packet_unref(pkt);
        if (!ok) return false;
    }
}

bool VideoEncoder::Encode(const AVFrame& frame, std::int64_t slot, const PacketSink& sink,
                          CaptureError& error) {
    if (video_.passThrough) {
        error = {IDS_CAP_COMPRESSOR_ERROR, "A pass-through stream takes compressed frames only"};
        return false;
    }
    if (!ctx_) return EncodeRaw(frame, slot, sink, error);
    AVFrame* in = Prepare(frame, error);
    if (!in) return false;
    // Slots that were skipped stay as gaps: going from slot 5 to 7 moves the time on by two slots.
    in->pts = av_rescale_q(slot, video_.slot, ctx_->time_base);
    // A type left on the frame by a decoder could force the encoder's choice, such as a key frame
    // each time; this leaves the choice to the encoder.
    in->pict_type = AV_PICTURE_TYPE_NONE;
    in->quality = ctx_->global_quality; // a fixed quantiser is read from each frame
    int err = avcodec_send_frame(ctx_.get(), in);
    // The encoder keeps its own reference if it needs one. Letting go here allows a pool frame to
    // become writable again.
    av_frame_unref(in);
    if (err < 0) {
        error = CompressorError("The video compressor failed", err);
        return false;
    }
    // Emptying the output after each frame lets the encoder accept the next one; an EAGAIN from
    // avcodec_send_frame would be treated as a failure.
    return Drain(sink, error);
}

bool VideoEncoder::Pass(const AVPacket& packet, std::int64_t slot, const PacketSink& sink,
                        CaptureError& error) {
    AVPacket* pkt = packet_.get();
    av_packet_unref(pkt);
    if (av_packet_ref(pkt, &packet) < 0) { // shares the source's buffer
        error = {IDS_CAP_OUTOFMEM, "Out of memory for a video frame"};
        return false;
    }
    // The source's own times are replaced by the slot on this reference, which leaves the caller's
    // packet unchanged.
    pkt->pts = pkt->dts = slot;
    pkt->duration = 1;
    // Each Motion JPEG picture decodes alone, so the packet counts as a key frame whether or not
    // the source marked it.
    pkt->flags |= AV_PKT_FLAG_KEY;
    bool ok = sink(pkt, nullptr);
    av_packet_unref(pkt);
    return ok;
}

// A null frame tells the encoder that no more will come, and Drain then collects what it held
// back. EOF means it was flushed before, so a repeated call does no harm. The routes without an
// encoder hold nothing back. No frame can be encoded after this.
bool VideoEncoder::Flush(const PacketSink& sink, CaptureError& error) {
    if (!ctx_) return true;
    int err = avcodec_send_frame(ctx_.get(), nullptr);
    if (err < 0 && err != AVERROR_EOF) {
        error = CompressorError("The video compressor failed", err);
        return false;
    }
    return Drain(sink, error);
}

} // namespace glimra::vfw::engine
