/*
 * Opens a media file with FFmpeg, notes what the headers say of its best video and audio streams,
 * then reads the packets once from start to end. Video packets are decoded and each picture is
 * turned into BGR24 for the caller's number reader, while audio packets are only measured. The
 * decoder is drained after the last packet, and only then do the timestamps change from stream
 * ticks to frame periods. A file that cannot be opened, or has no stream info, comes back with an
 * error text and opened still false.
 */
#include "vfw/support/capture_avi_probe.h"

#include "support/ffmpeg_reading.h"

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace glimra::vfw::testing {

namespace {

using glimra::testing::reading::Decoder;
using glimra::testing::reading::Input;

} // namespace

AviInfo ProbeAvi(const std::string& path, const StripReader& readNumber) {
    AviInfo info;
    Input in;
    if (int err = avformat_open_input(&in.ctx, path.c_str(), nullptr, nullptr); err < 0) {
        char buf[128];
        av_strerror(err, buf, sizeof buf);
        info.error = buf;
        return info;
    }
    if (avformat_find_stream_info(in.ctx, nullptr) < 0) {
        info.error = "no stream info";
        return info;
    }
    info.opened = true;
    info.format = in.ctx->iformat->name;
    // A negative index means there is no such stream. It then matches no packet's stream index
    // below, and present stays false.
    int vIndex = av_find_best_stream(in.ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    int aIndex = av_find_best_stream(in.ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    Decoder dec;
    AVRational vtb{1, 1};
    if (vIndex >= 0) {
        AVStream* st = in.ctx->streams[vIndex];
        info.video.present = true;
        info.video.codec = avcodec_get_name(st->codecpar->codec_id);
        info.video.codecTag = st->codecpar->codec_tag;
        if (const char* name = av_get_pix_fmt_name(AVPixelFormat(st->codecpar->format)))
            info.video.pixelFormat = name;
        info.video.width = st->codecpar->width;
        info.video.height = st->codecpar->height;
        // An average rate with numerator 0 is unknown, so the stream's base rate stands in for it.
        info.video.fps = av_q2d(st->avg_frame_rate.num ? st->avg_frame_rate : st->r_frame_rate);
        if (st->duration != AV_NOPTS_VALUE)
            info.video.durationSeconds = st->duration * av_q2d(st->time_base);
        vtb = st->time_base;
        const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
        dec.ctx = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(dec.ctx, st->codecpar);
        avcodec_open2(dec.ctx, codec, nullptr);
    }
    if (aIndex >= 0) {
        AVCodecParameters* par = in.ctx->streams[aIndex]->codecpar;
        info.audio.present = true;
        info.audio.codec = avcodec_get_name(par->codec_id);
        info.audio.rate = par->sample_rate;
        info.audio.channels = par->ch_layout.nb_channels;
        info.audio.bits = av_get_bits_per_sample(par->codec_id);
    }
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<std::uint8_t> bgr;
    SwsContext* sws = nullptr;
    // Takes each picture the decoder has ready. One packet may give none or several, so this loops
    // until the decoder asks for more input or reports its end.
    auto take = [&] {
        while (avcodec_receive_frame(dec.ctx, frame) >= 0) {
            ++info.video.framesDecoded;
            std::int64_t ts = frame->best_effort_timestamp;
            // A picture without a timestamp still gets an entry, so that index i means the same
            // picture in timeSlots and in numbers.
            info.video.timeSlots.push_back(ts == AV_NOPTS_VALUE ? -1 : ts);
            // Rows are packed without padding: a width of 160 gives a stride of 480 bytes.
            const int w = frame->width, h = frame->height, stride = w * 3;
            bgr.resize(std::size_t(stride) * h);
            // The full-range (JPEG) formats by their plain names, so swscale does not warn.
            AVPixelFormat format = AVPixelFormat(frame->format);
            bool full = frame->color_range == AVCOL_RANGE_JPEG;
            switch (format) {
            case AV_PIX_FMT_YUVJ420P:
                format = AV_PIX_FMT_YUV420P, full = true;
                break;
            case AV_PIX_FMT_YUVJ422P:
                format = AV_PIX_FMT_YUV422P, full = true;
                break;
            case AV_PIX_FMT_YUVJ444P:
                format = AV_PIX_FMT_YUV444P, full = true;
                break;
            default:
                break;
            }
            // Returns the same context while size and format stay the same, and replaces it when
            // they change, so sws must take the result each time.
            sws = sws_getCachedContext(sws, w, h, format, w, h, AV_PIX_FMT_BGR24, SWS_POINT,
                                       nullptr, nullptr, nullptr);
            // Plain YUV formats count as limited range unless told otherwise, which would shift
            // the brightness of full-range pictures. Both range flags are 1 for full; brightness
            // is 0, and 1 << 16 is 1.0 for contrast and saturation.
            if (full) {
                const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
                sws_setColorspaceDetails(sws, coefficients, 1, coefficients, 1, 0, 1 << 16,
                                         1 << 16);
            }
            std::uint8_t* dst[4] = {bgr.data()};
            int dstStride[4] = {stride};
            sws_scale(sws, frame->data, frame->linesize, 0, h, dst, dstStride);
            info.video.numbers.push_back(readNumber ? readNumber(bgr.data(), w, h, stride) : -1);
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(in.ctx, pkt) >= 0) {
        // Empty chunks are skipped, since a packet without data would tell the decoder that the
        // stream has ended.
        if (pkt->stream_index == vIndex && dec.ctx && pkt->size > 0) {
            if (avcodec_send_packet(dec.ctx, pkt) >= 0) take();
        } else if (pkt->stream_index == aIndex) {
            AVCodecParameters* par = in.ctx->streams[aIndex]->codecpar;
            // The block size covers one sample of all channels: 4410 bytes of 16-bit mono, at 2
            // bytes a block, add 2205 samples.
            if (par->block_align > 0) info.audio.samples += pkt->size / par->block_align;
        }
        av_packet_unref(pkt);
    }
    if (dec.ctx) {
        // A null packet starts the draining, so that pictures the decoder still holds back are
        // counted too.
        avcodec_send_packet(dec.ctx, nullptr);
        take();
    }
    // Timestamps in frame periods.
    if (vIndex >= 0) {
        // With ticks of 1/30 s and 15 frames a second, tick 4 becomes slot 2. Entries of -1 stay
        // as they are.
        AVRational period = av_inv_q(in.ctx->streams[vIndex]->avg_frame_rate);
        for (auto& s : info.video.timeSlots)
            if (s >= 0 && period.num > 0) s = av_rescale_q(s, vtb, period);
    }
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    return info;
}

} // namespace glimra::vfw::testing
