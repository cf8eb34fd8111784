// A capture file being written: video (and optionally PCM audio) through FFmpeg's AVI muxer,
// which switches to OpenDML by itself, so files may exceed 4 GB. Internal to platform/vfw.
#pragma once

#include "vfw/engine/capture_engine.h"
#include "vfw/engine/engine_av.h"
#include "vfw/engine/engine_video_encoder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/uio.h>
#include <vector>

namespace glimra::vfw::engine {

struct PcmSpec {
    int rate = 11025;
    int channels = 1;
    int bits = 8; // 8 (unsigned) or 16 (signed little-endian)
    int BlockAlign() const { return channels * bits / 8; }
};

class AviWriter {
  public:
    // Creates `path` (or, with `reuse`, rewrites it in place, keeping its allocated space until
    // Finish trims it). Null with `error` set; nothing is left behind then.
    static std::unique_ptr<AviWriter> Create(const std::string& path, const VideoSpec& video,
                                             const std::optional<PcmSpec>& audio, bool reuse,
                                             CaptureError& error);
    ~AviWriter(); // finishes a file not finished yet

    // Sees each video packet (timestamps in slots) just before it is written.
    using PacketTap = std::function<void(const AVPacket& packet, const RowGather* gather)>;
    void SetPacketTap(PacketTap tap) { tap_ = std::move(tap); }

    bool WriteVideo(const AVFrame& frame, std::int64_t slot, CaptureError& error);
    // A compressed frame of a pass-through stream, written as it is.
    bool WriteCompressed(const AVPacket& packet, std::int64_t slot, CaptureError& error);
    // Whole sample frames of the stream's PCM format.
    bool WriteAudio(const std::uint8_t* data, std::size_t bytes, CaptureError& error);
    // Drains the encoder, writes the index and trims the file; the file is complete afterwards.
    bool Finish(CaptureError& error);

    std::int64_t VideoPackets() const { return videoPackets_; }
    std::int64_t AudioSamples() const { return audioSamples_; }
    const std::string& Path() const { return path_; }

  private:
    AviWriter() = default;
    static int WritePacketCb(void* opaque, std::uint8_t* buf, int size);
    static std::int64_t SeekCb(void* opaque, std::int64_t offset, int whence);
    bool WritePacket(AVPacket* pkt, int stream, AVRational from, const RowGather* gather);
    // Writes the encoder's packets to the video stream; `writeFailed` tells a refused write
    // from an encoder error.
    VideoEncoder::PacketSink VideoSink(bool& writeFailed);
    // Writes the held bytes and then `parts`; 0 or an FFmpeg error.
    int WriteOut(const iovec* parts, std::size_t count);
    int FlushHeld();
    // Moves the position on by bytes written or held; returns them.
    int Advance(std::size_t bytes);
    CaptureError WriteError() const;
    void CloseFile();

    std::string path_;
    int fd_ = -1;
    std::int64_t pos_ = 0;           // where the muxer is, held bytes included
    std::int64_t end_ = 0;           // the furthest byte written or held
    std::vector<std::uint8_t> held_; // small writes not yet in the file, just before pos_
    std::vector<iovec> parts_;       // what WriteOut writes, kept from call to call
    int lastErrno_ = 0;
    const RowGather* gather_ = nullptr; // the packet being written, when it is gathered
    std::unique_ptr<VideoEncoder> encoder_;
    PacketTap tap_;
    OutputPtr format_;
    AVIOContext* io_ = nullptr;
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
    std::optional<PcmSpec> audio_;
    PacketPtr audioPacket_;
    std::int64_t videoPackets_ = 0;
    std::int64_t audioSamples_ = 0;
    bool finished_ = false;
    bool failed_ = false;
};

// The error for a file that cannot be created: its path and the system's reason.
CaptureError FileOpenError(int id, const std::string& path, int err);

} // namespace glimra::vfw::engine
