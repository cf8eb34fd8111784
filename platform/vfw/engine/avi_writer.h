// A capture file being written: video (and optionally PCM audio) through FFmpeg's AVI muxer,
// which switches to OpenDML by itself, so files may exceed 4 GB. The file stays readable as it
// grows (its header's counts at most half a second behind its frames) and holds space aside
// for its index, so that a full disk still leaves it finished. Internal to platform/vfw.
#pragma once

#include "vfw/engine/avi_header_patch.h"
#include "vfw/engine/header_keeper.h"
#include "vfw/engine/capture_engine.h"
#include "vfw/engine/ffmpeg_handles.h"
#include "vfw/engine/engine_video_encoder.h"
#include "vfw/files/direct_writes.h"
#include "vfw/files/unique_fd.h"

#include <chrono>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/uio.h>
#include <vector>

namespace glimra::vfw::engine {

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
    // The video lasts `slots` whatever its last frame: Finish writes the time after that frame
    // as empty, indexed slots (after the encoder's last packets).
    void EndVideoAt(std::int64_t slots) { endVideoAt_ = slots; }
    // Drains the encoder, writes the index and trims the file; the file is complete afterwards.
    // After a failed write it finishes what is in the file, reporting nothing more: the failure
    // was reported when it happened.
    bool Finish(CaptureError& error);

    // Frame slots in the file, empty ones included; after a failed write, those it kept.
    std::int64_t VideoSlots() const { return videoSlots_; }
    std::int64_t VideoPackets() const { return videoPackets_; }
    std::int64_t AudioSamples() const { return audioSamples_; }
    const std::string& Path() const { return path_; }

  private:
    AviWriter() = default;
    static int WritePacketCb(void* opaque, std::uint8_t* buf, int size);
    static std::int64_t SeekCb(void* opaque, std::int64_t offset, int whence);
    bool WritePacket(AVPacket* pkt, int stream, AVRational from, const RowGather* gather);
    // An empty video chunk at the last slot EndVideoAt asked for; the muxer fills the gap
    // before it with empty chunks too.
    bool WriteVideoEnd();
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
    // Has the header set to what the file holds, every half second; false when that failed.
    bool KeepReadable();
    HeaderClaim Claim() const;
    // Ends the header's thread and syncs what is in the file; false with lastErrno_ set.
    bool SyncForFinish();
    // Writes the header fields the trailer set, once what they count is synced: the RIFF size
    // that makes the file read as finished last of all. False with lastErrno_ set.
    bool WriteDeferredHeader();
    void OpenReserve();
    // Keeps room aside for the index of every chunk so far and more; false when the disk is full.
    bool GrowReserve();
    // Writing failed: the whole chunks written stay, with their index.
    bool FinishAfterFailure(CaptureError& error);

    std::string path_;
    UniqueFd file_{-1};
    std::unique_ptr<DirectWrites> body_; // every write into file_
    std::unique_ptr<AviHeaderPatch> patch_;
    std::mutex headerMutex_; // the muxer's writes against the header's patches
    std::unique_ptr<HeaderKeeper> keeper_;
    std::chrono::steady_clock::time_point patched_;
    std::int64_t patchedSlots_ = 0; // the video slots the header counts
    UniqueFd reserve_{-1};          // an unnamed file beside the capture, holding its index's room
    std::int64_t reserved_ = 0;
    std::int64_t chunks_ = 0;       // chunks handed to the muxer
    std::int64_t videoSlots_ = 0;
    std::int64_t endVideoAt_ = 0;
    std::int64_t fileAt_ = 0;       // where the next write goes
    std::int64_t pos_ = 0;           // where the muxer is, held bytes included
    std::int64_t end_ = 0;           // the furthest byte written or held
    std::vector<std::uint8_t> held_; // small writes not yet in the file, just before pos_
    std::vector<iovec> parts_;       // what WriteOut writes, kept from call to call
    int lastErrno_ = 0;
    const RowGather* gather_ = nullptr; // the packet being written, when it is gathered
    struct HeaderWrite {
        std::int64_t at;
        std::vector<std::uint8_t> bytes;
    };
    bool deferHeader_ = false;           // the trailer is being written
    std::vector<HeaderWrite> deferred_;  // its writes into the header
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
