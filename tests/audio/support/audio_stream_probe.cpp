/*
 * Opens a media file, copies what the header says of its best audio stream into an AudioStream,
 * then decodes the whole stream into one vector of doubles per channel. Packets go from the
 * demuxer to the decoder, and each frame that comes out passes through SampleAt on its way into
 * the vectors. A failure is returned in the error field beside whatever was filled in by then;
 * nothing is thrown for it.
 */
#include "audio/support/audio_stream_probe.h"

#include "support/ffmpeg_reading.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/samplefmt.h>
}

namespace glimra::audio_testing {

namespace {

using glimra::testing::reading::Decoder;
using glimra::testing::reading::Input;
using glimra::testing::reading::Frame;
using glimra::testing::reading::Packet;

std::string ErrorText(int err) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, buf, sizeof buf);
    return buf;
}

// One sample as -1 .. 1, whatever packed or planar format the decoder hands out.
double SampleAt(const AVFrame* f, int channel, int index) {
    const auto fmt = AVSampleFormat(f->format);
    const int channels = f->ch_layout.nb_channels;
    const bool planar = av_sample_fmt_is_planar(fmt);
    const std::uint8_t* base = f->extended_data[planar ? channel : 0];
    // In a packed buffer the channels alternate: with 2 channels, sample 3 of channel 1 is element
    // 3 * 2 + 1 = 7. A planar format has a buffer per channel, so the index alone is enough.
    const int at = planar ? index : index * channels + channel;
    switch (av_get_packed_sample_fmt(fmt)) {
    case AV_SAMPLE_FMT_U8:
        // Unsigned bytes have their middle at 128: 0 gives -1, 128 gives 0 and 255 gives about
        // 0.992.
        return (double(base[at]) - 128.0) / 128.0;
    case AV_SAMPLE_FMT_S16:
        return reinterpret_cast<const std::int16_t*>(base)[at] / 32768.0;
    case AV_SAMPLE_FMT_S32:
        return reinterpret_cast<const std::int32_t*>(base)[at] / 2147483648.0;
    case AV_SAMPLE_FMT_FLT:
        return reinterpret_cast<const float*>(base)[at];
    case AV_SAMPLE_FMT_DBL:
        return reinterpret_cast<const double*>(base)[at];
    default:
        return 0;
    }
}

} // namespace

AudioStream ReadAudioStream(const std::string& path) {
    AudioStream s;
    Input in;
    if (int err = avformat_open_input(&in.ctx, path.c_str(), nullptr, nullptr); err < 0) {
        s.error = "cannot open " + path + ": " + ErrorText(err);
        return s;
    }
    if (int err = avformat_find_stream_info(in.ctx, nullptr); err < 0) {
        s.error = "no stream info: " + ErrorText(err);
        return s;
    }
    const int index = av_find_best_stream(in.ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) {
        s.error = "the file has no audio stream";
        return s;
    }
    const AVCodecParameters* par = in.ctx->streams[index]->codecpar;
    // Set before the decoder is tried, so a stream that cannot be decoded still reports its header
    // fields beside the error.
    s.present = true;
    s.codec = avcodec_get_name(par->codec_id);
    s.channels = par->ch_layout.nb_channels;
    s.rate = par->sample_rate;
    s.bits = par->bits_per_coded_sample;
    s.blockAlign = par->block_align;
    s.bytesPerSecond = par->bit_rate / 8;
    s.samples.resize(std::size_t(std::max(s.channels, 0)));

    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    Decoder dec;
    if (!codec || !(dec.ctx = avcodec_alloc_context3(codec)) ||
        avcodec_parameters_to_context(dec.ctx, par) < 0 ||
        avcodec_open2(dec.ctx, codec, nullptr) < 0) {
        s.error = "cannot decode " + s.codec;
        return s;
    }
    Packet packet;
    Frame frame;
    auto take = [&] {
        // Ends when the decoder wants more input or has no more to give; both come back as
        // negative values.
        while (avcodec_receive_frame(dec.ctx, frame.frame) >= 0) {
            const int channels = std::min<int>(frame.frame->ch_layout.nb_channels, s.channels);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < frame.frame->nb_samples; ++i)
                    s.samples[std::size_t(c)].push_back(SampleAt(frame.frame, c, i));
            av_frame_unref(frame.frame);
        }
    };
    while (av_read_frame(in.ctx, packet.pkt) >= 0) {
        if (packet.pkt->stream_index == index && avcodec_send_packet(dec.ctx, packet.pkt) >= 0)
            take();
        av_packet_unref(packet.pkt);
    }
    // A null packet tells the decoder that the input has ended, and the second take() collects the
    // frames it still held back; without it the end of the sound could be missing.
    avcodec_send_packet(dec.ctx, nullptr);
    take();
    return s;
}

} // namespace glimra::audio_testing
