/*
 * Measures the CPU time of decoding a camera's Motion JPEG frames, with and without a copy of each
 * frame's size in 32-bit pixels. All packets are first read into memory and the camera is closed,
 * so that the timed passes touch neither the device nor its pace. The same packets then go through
 * one decoder several times, and the smallest time per packet is kept for each kind of pass.
 */
#include "bench/decode_bound.h"

#include "vfw/engine/ffmpeg_handles.h"

extern "C" {
#include <libavdevice/avdevice.h>
}

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

namespace glimra::bench {

namespace {

using glimra::vfw::AvErrorText;

// Counts the CPU time of the calling thread alone: neither waiting nor the work of other threads
// enters. It covers the decode only because the decoder is held to one thread.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

bool ReadPackets(const std::string& device, int width, int height, int fps, int frames,
                 std::vector<glimra::vfw::PacketPtr>& packets, std::string& why) {
    avdevice_register_all();
    glimra::vfw::Dictionary options;
    options.Set("input_format", "mjpeg");
    options.Set("video_size", std::to_string(width) + "x" + std::to_string(height));
    options.Set("framerate", std::to_string(fps));
    AVFormatContext* ctx = nullptr;
    if (int r = avformat_open_input(&ctx, device.c_str(), av_find_input_format("video4linux2"),
                                    options.Address());
        r < 0)
        return why = device + " does not open: " + AvErrorText(r), false;
    // Ownership starts after a successful open; when the open fails there is no context to close.
    glimra::vfw::InputPtr input(ctx);
    glimra::vfw::PacketPtr packet(av_packet_alloc());
    while (static_cast<int>(packets.size()) < frames) {
        // Drops the reference to the previous packet before the next read fills the same struct;
        // on the first round the packet is blank and this does nothing.
        av_packet_unref(packet.get());
        const int r = av_read_frame(input.get(), packet.get());
        // No frame is ready yet: ask again, without counting it towards `frames`.
        if (r == AVERROR(EAGAIN)) continue;
        if (r < 0) return why = device + " does not read: " + AvErrorText(r), false;
        // The packet lies in the device's mapped buffer until it is copied out: the buffer
        // goes back to the camera, and away with the input.
        glimra::vfw::PacketPtr copy(av_packet_alloc());
        // Besides the payload this allocates the zeroed padding that FFmpeg's decoders may read
        // beyond the end of the data.
        if (av_new_packet(copy.get(), packet->size) < 0) return why = "out of memory", false;
        std::memcpy(copy->data, packet->data, std::size_t(packet->size));
        packets.push_back(std::move(copy));
    }
    return true;
}

} // namespace

std::optional<DecodeBound> DecodeSeconds(const std::string& device, int width, int height,
                                         int fps, int frames, std::string& why) {
    std::vector<glimra::vfw::PacketPtr> packets;
    if (!ReadPackets(device, width, height, fps, frames, packets, why)) return std::nullopt;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    glimra::vfw::CodecContextPtr decoder(avcodec_alloc_context3(codec));
    // One thread keeps the work on the thread whose clock is read. It also avoids the delay of
    // frame threading, so that each packet sent can be answered by its frame at once.
    decoder->thread_count = 1;
    if (int r = avcodec_open2(decoder.get(), codec, nullptr); r < 0)
        return why = "no Motion JPEG decoder: " + AvErrorText(r), std::nullopt;
    glimra::vfw::FramePtr frame(av_frame_alloc());
    // The copy: a whole frame of 32-bit pixels, as the decoded frame once turned into what the
    // window shows must at least be moved there.
    const std::size_t bytes = std::size_t(width) * height * 4;
    std::vector<unsigned char> shown(bytes, 0), window(bytes);
    // Decodes every packet once and returns the mean seconds per packet, or nullopt with `why` set
    // at the first failure.
    const auto pass = [&](bool copy) -> std::optional<double> {
        const double started = ThreadSeconds();
        for (const auto& packet : packets) {
            if (int r = avcodec_send_packet(decoder.get(), packet.get()); r < 0)
                return why = "a packet does not decode: " + AvErrorText(r), std::nullopt;
            if (int r = avcodec_receive_frame(decoder.get(), frame.get()); r < 0)
                return why = "a packet gives no frame: " + AvErrorText(r), std::nullopt;
            if (copy) {
                // The first byte of the decoded picture picks which byte of `shown` flips, so the
                // source of the copy differs each time and depends on the decode.
                shown[std::size_t(frame->data[0][0]) % bytes] ^= 1; // the copy needs the decode
                std::memcpy(window.data(), shown.data(), bytes);
            }
            av_frame_unref(frame.get());
        }
        return (ThreadSeconds() - started) / double(packets.size());
    };
    DecodeBound bound{1e9, 1e9};
    // Other load on the machine can only add time, so the minimum is the best estimate: passes of
    // 4.2, 4.0 and 4.1 ms give 4.0 ms. The two kinds alternate so that both meet similar
    // conditions.
    for (int i = 0; i < 3; ++i) {
        const auto decode = pass(false);
        const auto decodeCopy = pass(true);
        if (!decode || !decodeCopy) return std::nullopt;
        bound.decode = std::min(bound.decode, *decode);
        bound.decodeCopy = std::min(bound.decodeCopy, *decodeCopy);
    }
    volatile unsigned char kept = window[bytes / 2]; // the copies are not optimised away
    (void)kept;
    return bound;
}

} // namespace glimra::bench
