/*
 * Turns a capture file into two lists of times, white frames in the picture and loud onsets in the
 * sound, and pairs them. The file is read twice: ReadFlashes goes through the video first and also
 * notes where the audio starts, which ReadAvMarks then adds to the time of each click, so that
 * order matters. An error in either pass ends the reading and is handed back in the marks.
 */
#include "audio/support/av_marks.h"

#include "audio/support/audio_stream_probe.h"
#include "support/ffmpeg_reading.h"

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace glimra::audio_testing {

namespace {

// A flash is all white; the camera's other frames average well below this.
constexpr double kFlashLuma = 200;
// A click's onset: the first sample this loud after this much quiet.
constexpr double kClickLevel = 0.3;
// Loud samples closer together than this count as one click, so it must be longer than a click and
// shorter than the gap between two.
constexpr double kQuietSeconds = 0.2;
constexpr double kPairingSeconds = 0.5;

using glimra::testing::reading::Decoder;
using glimra::testing::reading::Input;
using glimra::testing::reading::Frame;
using glimra::testing::reading::Packet;

// The mean of the luma plane, or of the first byte of each pixel for a packed format; for the
// flash's white and the camera's bars either tells them apart.
double MeanLuma(const AVFrame* f) {
    // Bytes from one pixel to the next: YUYV has its luma at bytes 0, 2, 4 and so on, BGR24 has a
    // blue byte every 3, and other formats are read as a plane of single bytes.
    const int step = f->format == AV_PIX_FMT_YUYV422 ? 2 : (f->format == AV_PIX_FMT_BGR24 ? 3 : 1);
    double sum = 0;
    for (int y = 0; y < f->height; ++y) {
        const std::uint8_t* row = f->data[0] + std::ptrdiff_t(y) * f->linesize[0];
        for (int x = 0; x < f->width; ++x) sum += row[x * step];
    }
    return sum / (double(f->width) * f->height);
}

void ReadFlashes(const std::string& path, AvMarks& marks) {
    Input in;
    if (avformat_open_input(&in.ctx, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(in.ctx, nullptr) < 0) {
        marks.error = "cannot open " + path;
        return;
    }
    const int index = av_find_best_stream(in.ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        marks.error = "the file has no video stream";
        return;
    }
    const AVStream* stream = in.ctx->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    Decoder dec;
    if (!codec || !(dec.ctx = avcodec_alloc_context3(codec)) ||
        avcodec_parameters_to_context(dec.ctx, stream->codecpar) < 0 ||
        avcodec_open2(dec.ctx, codec, nullptr) < 0) {
        marks.error = "cannot decode the video";
        return;
    }
    // Where a file's audio starts later than its picture (another program's file).
    const int audioIndex = av_find_best_stream(in.ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // AV_NOPTS_VALUE marks an unknown start and is a huge negative number, so it must not be
    // multiplied; audioStart then stays 0.
    if (audioIndex >= 0 && in.ctx->streams[audioIndex]->start_time != AV_NOPTS_VALUE)
        marks.audioStart = in.ctx->streams[audioIndex]->start_time *
                           av_q2d(in.ctx->streams[audioIndex]->time_base);
    marks.videoRateNum = stream->time_base.den;
    marks.videoRateDen = stream->time_base.num;
    marks.videoSeconds = stream->duration > 0 ? stream->duration * av_q2d(stream->time_base) : 0;
    Packet packet;
    Frame frame;
    bool lit = false;
    while (av_read_frame(in.ctx, packet.pkt) >= 0) {
        // FFmpeg takes a packet without data as the end of the stream, so an empty slot must not
        // reach the decoder or it would accept nothing after it.
        if (packet.pkt->stream_index == index && packet.pkt->size > 0 &&
            avcodec_send_packet(dec.ctx, packet.pkt) >= 0)
            while (avcodec_receive_frame(dec.ctx, frame.frame) >= 0) {
                const bool flash = MeanLuma(frame.frame) > kFlashLuma;
                // Only the change from dark to lit is recorded, so a flash spread over several
                // frames counts once, at its first. With a time base of 1/30, pts 60 gives 2 s.
                if (flash && !lit)
                    marks.flashes.push_back(frame.frame->pts * av_q2d(stream->time_base));
                lit = flash;
                av_frame_unref(frame.frame);
            }
        av_packet_unref(packet.pkt);
    }
}

} // namespace

AvMarks ReadAvMarks(const std::string& path) {
    AvMarks marks;
    ReadFlashes(path, marks);
    if (!marks.error.empty()) return marks;
    const AudioStream audio = ReadAudioStream(path);
    if (!audio.error.empty() || audio.samples.empty()) {
        marks.error = audio.error.empty() ? "the file has no audio" : audio.error;
        return marks;
    }
    marks.audioSeconds = audio.Seconds();
    const std::vector<double>& s = audio.samples[0];
    const std::int64_t quiet = std::int64_t(kQuietSeconds * audio.rate);
    // Lies a full quiet time before sample 0, so that a click at the very start of the sound is
    // counted too.
    std::int64_t lastLoud = -quiet;
    for (std::int64_t i = 0; i < std::int64_t(s.size()); ++i) {
        if (std::abs(s[std::size_t(i)]) < kClickLevel) continue;
        // At 48000 Hz quiet is 9600 samples. A click over samples 96000 to 96047 adds one mark, at
        // 2 s past audioStart; its later loud samples only move lastLoud on.
        if (i - lastLoud >= quiet) marks.clicks.push_back(marks.audioStart + double(i) / audio.rate);
        lastLoud = i;
    }
    return marks;
}

std::optional<double> ClickOffsetMs(const AvMarks& marks, double flash) {
    // The limit doubles as the starting value, so if it is still there after the loop, no click
    // was near enough. For a flash at 4 s and clicks at 2.012 and 4.012 s, best ends at 0.012 and
    // the result is 12 ms.
    double best = kPairingSeconds;
    for (double click : marks.clicks)
        if (std::abs(click - flash) < std::abs(best)) best = click - flash;
    if (std::abs(best) >= kPairingSeconds) return std::nullopt;
    return best * 1000;
}

std::vector<double> OffsetsMs(const AvMarks& marks) {
    std::vector<double> out;
    for (double flash : marks.flashes)
        if (const auto offset = ClickOffsetMs(marks, flash)) out.push_back(*offset);
    return out;
}

} // namespace glimra::audio_testing
