/*
 * Reads finished files back independently of the control: libavformat demuxes a capture file to
 * its end to count frames, while a bitmap's size is taken straight from its header bytes. A file
 * that cannot be opened or analysed yields the default result, with opened false.
 */
#include "support/media_probe.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace glimra::test {

MediaProbe ProbeMedia(const std::string& path) {
    MediaProbe probe;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0) return probe;
    if (avformat_find_stream_info(context, nullptr) < 0) {
        avformat_close_input(&context);
        return probe;
    }
    probe.opened = true;
    probe.format = context->iformat->name;
    // The duration is in microseconds, so 2500000 gives 2.5; an unknown one leaves 0.
    if (context->duration != AV_NOPTS_VALUE)
        probe.seconds = static_cast<double>(context->duration) / AV_TIME_BASE;
    int video = -1;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVCodecParameters* codec = context->streams[i]->codecpar;
        if (codec->codec_type == AVMEDIA_TYPE_VIDEO && video < 0) {
            video = static_cast<int>(i);
            probe.width = codec->width;
            probe.height = codec->height;
        }
        if (codec->codec_type == AVMEDIA_TYPE_AUDIO) probe.hasAudio = true;
    }
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(context, packet) >= 0) {
        // Without a video stream the index stays -1, which no packet matches, so the count is 0.
        if (packet->stream_index == video) ++probe.videoPackets;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&context);
    return probe;
}

bool BmpSize(const std::string& path, int& width, int& height) {
    std::ifstream file(path, std::ios::binary);
    // Just enough bytes for the height field, which occupies offsets 22 to 25.
    std::vector<char> header(26);
    if (!file.read(header.data(), static_cast<std::streamsize>(header.size()))) return false;
    if (header[0] != 'B' || header[1] != 'M') return false;
    std::int32_t w, h;
    std::memcpy(&w, header.data() + 18, 4);
    std::memcpy(&h, header.data() + 22, 4);
    width = w;
    // A negative height marks rows stored top-down; -120 is reported as 120.
    height = h < 0 ? -h : h;
    return true;
}

} // namespace glimra::test
