#include "vfw/engine/avi_writer.h"

#include "vfw/files/avi_repair.h"
#include "vfw/files/capture_file_open.h"
#include "vfw/engine/capture_rules.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
}

namespace glimra::vfw::engine {

namespace {

// A new file's name lasts only once its folder is synced.
bool SyncFolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    UniqueFd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folder.get() < 0 || ::fsync(folder.get()) == 0 || errno == EINVAL;
}

} // namespace

CaptureError FileOpenError(int id, const std::string& path, int err) {
    return {id, "Cannot create the capture file \"" + path + "\": " + std::strerror(err)};
}

int AviWriter::WriteOut(const iovec* parts, std::size_t count) {
    // The bytes held back go first, in the same call.
    std::vector<iovec>& all = parts_;
    all.clear();
    if (!held_.empty()) all.push_back({held_.data(), held_.size()});
    all.insert(all.end(), parts, parts + count);
    const std::int64_t w = body_->Write(fileAt_, all.data(), all.size());
    if (w < 0) {
        lastErrno_ = errno ? errno : EIO;
        held_.clear(); // the file ends where the failure left it; nothing more goes in
        return AVERROR(lastErrno_);
    }
    fileAt_ += w;
    held_.clear();
    return 0;
}

// end_ only grows: a seek back into the header lowers pos_ but not the file's length. The return
// value is the byte count that the write callback owes FFmpeg.
int AviWriter::Advance(std::size_t bytes) {
    pos_ += std::int64_t(bytes);
    end_ = std::max(end_, pos_);
    return int(bytes);
}

int AviWriter::FlushHeld() {
    return held_.empty() ? 0 : WriteOut(nullptr, 0);
}

int AviWriter::WritePacketCb(void* opaque, std::uint8_t* buf, int size) {
    auto* self = static_cast<AviWriter*>(opaque);
    const RowGather* gather = self->gather_;
    if (gather && buf == gather->standIn && std::size_t(size) == gather->size) {
        if (int err = self->WriteOut(gather->rows.data(), gather->rows.size()); err < 0) return err;
        return self->Advance(gather->size);
    }
    if (self->deferHeader_ && self->pos_ + size <= self->patch_->Layout().MoviDataAt()) {
        if (int err = self->FlushHeld(); err < 0) return err;
        self->deferred_.push_back({self->pos_, {buf, buf + size}});
        self->fileAt_ = self->pos_ + size;
        return self->Advance(std::size_t(size));
    }
    // The muxer writes a chunk's tag and size apiece just before its data: small writes are
    // held back and go out with the next large one, in one system call.
    constexpr std::size_t kHoldBytes = 4096;
    if (std::size_t(size) + self->held_.size() <= kHoldBytes) {
        self->held_.insert(self->held_.end(), buf, buf + size);
        return self->Advance(std::size_t(size));
    }
    const iovec part{buf, std::size_t(size)};
    if (int err = self->WriteOut(&part, 1); err < 0) return err;
    return self->Advance(std::size_t(size));
}

std::int64_t AviWriter::SeekCb(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<AviWriter*>(opaque);
    if (whence & AVSEEK_SIZE) return self->end_;
    if (int err = self->FlushHeld(); err < 0) return err;
    // FFmpeg seeks from the start or from where it is, never from the end.
    const int from = whence & ~AVSEEK_FORCE;
    const std::int64_t to = from == SEEK_SET ? offset : from == SEEK_CUR ? self->pos_ + offset : -1;
    if (to < 0) {
        self->lastErrno_ = EINVAL;
        return AVERROR(EINVAL);
    }
    self->pos_ = self->fileAt_ = to;
    return to;
}

CaptureError AviWriter::WriteError() const {
    // FFmpeg can report a failure with no system call of ours having failed; EIO then stands in
    // for the missing reason.
    int err = lastErrno_ ? lastErrno_ : EIO;
    if (err == ENOSPC || err == EDQUOT)
        return {IDS_CAP_NODISKSPACE, "The disk is full: writing the capture file \"" + path_ +
                                         "\" failed: " + std::strerror(err)};
    return {IDS_CAP_FILE_WRITE_ERROR,
            "Cannot write the capture file \"" + path_ + "\": " + std::strerror(err)};
}

std::unique_ptr<AviWriter> AviWriter::Create(const std::string& path, const VideoSpec& video,
                                             const std::optional<PcmSpec>& audio, bool reuse,
                                             CaptureError& error) {
    std::unique_ptr<AviWriter> w(new AviWriter);
    w->path_ = path;
    w->audio_ = audio;
    w->finished_ = true; // nothing to finish until the header is out
    // Everything that can fail without touching the disk comes first.
    w->encoder_ = VideoEncoder::Create(video, error);
    if (!w->encoder_) return nullptr;
    AVFormatContext* fmt = nullptr;
    if (avformat_alloc_output_context2(&fmt, nullptr, "avi", nullptr) < 0 || !fmt) {
        error = {IDS_CAP_AVI_INIT_ERROR, "The AVI writer is not available"};
        return nullptr;
    }
    w->format_.reset(fmt);
    w->videoStream_ = avformat_new_stream(fmt, nullptr);
    w->videoStream_->time_base = w->encoder_->TimeBase();
    w->videoStream_->avg_frame_rate = av_inv_q(w->encoder_->TimeBase());
    w->encoder_->FillParameters(w->videoStream_->codecpar);
    if (audio) {
        if (auto refused = CheckPcmSamples(audio->rate, audio->channels, audio->bits)) {
            error = *refused;
            return nullptr;
        }
        AVStream* st = avformat_new_stream(fmt, nullptr);
        w->audioStream_ = st;
        AVCodecParameters* par = st->codecpar;
        par->codec_type = AVMEDIA_TYPE_AUDIO;
        par->codec_id = audio->bits == 8 ? AV_CODEC_ID_PCM_U8 : AV_CODEC_ID_PCM_S16LE;
        par->sample_rate = audio->rate;
        av_channel_layout_default(&par->ch_layout, audio->channels);
        par->bits_per_coded_sample = audio->bits;
        par->block_align = audio->BlockAlign();
        par->bit_rate = std::int64_t(audio->rate) * audio->BlockAlign() * 8;
        st->time_base = {1, audio->rate};
        w->audioPacket_.reset(av_packet_alloc());
    }

    bool created = false;
    w->file_ = OpenCaptureFile(path, {.truncate = !reuse}, error, &created);
    if (w->file_.get() < 0) return nullptr;
    w->body_ = std::make_unique<DirectWrites>(w->file_.get());
    constexpr int kBufferSize = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    w->io_ = avio_alloc_context(buffer, kBufferSize, 1, w.get(), nullptr, &WritePacketCb, &SeekCb);
    w->io_->seekable = AVIO_SEEKABLE_NORMAL;
    w->io_->direct = 1; // frames go to the file as they are, not through the buffer
    fmt->pb = w->io_;
    fmt->flags |= AVFMT_FLAG_CUSTOM_IO;

    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "flipped_raw_rgb", "1", 0); // uncompressed rows are bottom-up DIB rows
    int err = avformat_write_header(fmt, &opts);
    av_dict_free(&opts);
    if (err >= 0) avio_flush(w->io_);
    if (err < 0 || w->io_->error < 0) {
        error = w->lastErrno_
                    ? w->WriteError()
                    : CaptureError{IDS_CAP_AVI_INIT_ERROR, "Cannot start the AVI file \"" + path +
                                                               "\": " + AvErrorText(err)};
        w->CloseFile();
        if (created) ::unlink(path.c_str()); // leave nothing behind that was not there
        return nullptr;
    }
    // Where the header keeps its counts, from what the muxer wrote; its placeholders go to 0.
    w->FlushHeld();
    std::vector<std::uint8_t> head(std::size_t(w->pos_));
    std::optional<AviLayout> layout;
    if (::pread(w->file_.get(), head.data(), head.size(), 0) == ssize_t(head.size()))
        layout = ReadAviLayout(head.data(), head.size());
    if (!layout) {
        error = {IDS_CAP_AVI_INIT_ERROR, "The AVI header of \"" + path + "\" cannot be read back"};
        w->CloseFile();
        if (created) ::unlink(path.c_str());
        return nullptr;
    }
    w->patch_ = std::make_unique<AviHeaderPatch>(std::move(*layout));
    // The frames go straight to the disk where it can (else through the page cache, as the
    // header always does).
    w->body_->Begin(w->patch_->Layout().MoviDataAt());
    w->keeper_ = std::make_unique<HeaderKeeper>(w->file_.get(), *w->body_, *w->patch_,
                                                w->headerMutex_);
    w->OpenReserve();
    w->patched_ = std::chrono::steady_clock::now();
    if (!w->GrowReserve() || !w->keeper_->SyncAndPatch(w->Claim()) ||
        (created && !SyncFolderOf(path))) {
        if (!w->lastErrno_) w->lastErrno_ = errno;
        error = w->WriteError();
        w->CloseFile();
        if (created) ::unlink(path.c_str());
        return nullptr;
    }
    w->finished_ = false;
    return w;
}

AviWriter::~AviWriter() {
    if (!finished_) {
        CaptureError ignored;
        Finish(ignored);
    }
    CloseFile();
}

void AviWriter::CloseFile() {
    keeper_.reset(); // before the file it patches goes
    if (io_) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    if (format_) format_->pb = nullptr;
    if (file_.get() >= 0) {
        FlushHeld(); // what the muxer was told is written
        if (body_) body_->End();
        file_ = UniqueFd(-1);
    }
    reserve_ = UniqueFd(-1);
}

void AviWriter::OpenReserve() {
    // Unnamed, so that nothing is left of it however the capture ends; where the directory's
    // file system has no unnamed files the capture goes on without the room held aside.
    const std::size_t slash = path_.rfind('/');
    // The capture's own directory is used so that the room comes from the same file system:
    // "a.avi" gives ".", "/a.avi" gives "/", and "/v/a.avi" gives "/v".
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
    reserve_ = UniqueFd(::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
}

bool AviWriter::GrowReserve() {
    if (reserve_.get() < 0) return true;
    // An index entry of 16 bytes for each chunk, OpenDML's 8, and what the trailer rewrites.
    constexpr std::int64_t kPerChunk = 24, kBase = 64 * 1024, kAhead = 512;
    // The first call reserves 65536 + 24 * 512 = 77824 bytes, enough until chunk 513. That one
    // raises it to 65536 + 24 * 1025 = 90136, so most calls end here without a system call.
    if (kBase + kPerChunk * chunks_ <= reserved_) return true;
    const std::int64_t want = kBase + kPerChunk * (chunks_ + kAhead);
    // posix_fallocate returns its error instead of setting errno. Running out of space ends the
    // capture while the room already held is still there for the index.
    if (int err = ::posix_fallocate(reserve_.get(), 0, off_t(want)); err != 0) {
        if (err != ENOSPC && err != EDQUOT && err != EFBIG) {
            reserve_ = UniqueFd(-1); // the file system cannot hold space aside
            return true;
        }
        lastErrno_ = err;
        return false;
    }
    reserved_ = want;
    return true;
}

HeaderClaim AviWriter::Claim() const {
    HeaderClaim claim{pos_, {}};
    for (const AviStreamLayout& stream : patch_->Layout().streams) {
        const std::int64_t bytes = audio_ ? audioSamples_ * audio_->BlockAlign() : 0;
        claim.lengths.push_back(stream.video ? videoSlots_
                                             : stream.sampleSize ? bytes / stream.sampleSize : 0);
    }
    return claim;
}

bool AviWriter::KeepReadable() {
    if (int err = keeper_->Failure()) {
        lastErrno_ = err;
        return false;
    }
    const auto at = std::chrono::steady_clock::now();
    // Half a second by the clock or by the file's own timeline, whichever comes first: a
    // capture held up and catching up must not run ahead of its header either.
    const double slotSeconds = av_q2d(encoder_->TimeBase());
    const bool dueBySlots =
        slotSeconds > 0 && double(videoSlots_ - patchedSlots_) * slotSeconds >= 0.5;
    if (!dueBySlots && at - patched_ < std::chrono::milliseconds(500)) return true;
    patched_ = at;
    patchedSlots_ = videoSlots_;
    avio_flush(io_);
    if (FlushHeld() < 0 || io_->error < 0) return false;
    if (!body_->Flush()) {
        lastErrno_ = errno;
        return false;
    }
    keeper_->Post(Claim());
    return GrowReserve();
}

bool AviWriter::SyncForFinish() {
    if (!body_->Flush()) {
        lastErrno_ = errno;
        if (keeper_) keeper_->Stop();
        return false;
    }
    if (keeper_) {
        keeper_->Stop();
        if (int err = keeper_->Failure()) {
            lastErrno_ = err;
            return false;
        }
    }
    // What the trailer's header and index count is on the disk before they count it.
    if (::fdatasync(file_.get()) != 0 && errno != EINVAL) {
        lastErrno_ = errno;
        return false;
    }
    return true;
}

bool AviWriter::WritePacket(AVPacket* pkt, int stream, AVRational from, const RowGather* gather) {
    if (failed_) return false;
    pkt->stream_index = stream;
    av_packet_rescale_ts(pkt, from, format_->streams[stream]->time_base);
    const std::int64_t dts = pkt->dts;
    gather_ = gather;
    int err;
    {
        const std::lock_guard<std::mutex> lock(headerMutex_);
        err = av_write_frame(format_.get(), pkt);
    }
    gather_ = nullptr;
    if (err < 0 || io_->error < 0) {
        failed_ = true;
        return false;
    }
    ++chunks_;
    if (stream == videoStream_->index && dts != AV_NOPTS_VALUE)
        videoSlots_ = std::max(videoSlots_ + 1, dts + 1);
    else if (stream == videoStream_->index)
        ++videoSlots_;
    if (!KeepReadable()) {
        failed_ = true;
        return false;
    }
    return true;
}

bool AviWriter::WriteVideoEnd() {
    AVPacket* pkt = av_packet_alloc();
    if (!pkt) return false;
    pkt->pts = pkt->dts = endVideoAt_ - 1;
    pkt->duration = 1;
    const bool written = WritePacket(pkt, videoStream_->index, encoder_->TimeBase(), nullptr);
    av_packet_free(&pkt);
    return written;
}

// The returned function refers to the caller's writeFailed and must not outlive that variable.
VideoEncoder::PacketSink AviWriter::VideoSink(bool& writeFailed) {
    return [this, &writeFailed](AVPacket* pkt, const RowGather* gather) {
        // The tap comes before WritePacket because that rescales the packet's timestamps in place,
        // from slots to the stream's time base.
        if (tap_) tap_(*pkt, gather);
        if (!WritePacket(pkt, videoStream_->index, encoder_->TimeBase(), gather)) {
            writeFailed = true;
            return false;
        }
        ++videoPackets_;
        return true;
    };
}

bool AviWriter::WriteCompressed(const AVPacket& packet, std::int64_t slot, CaptureError& error) {
    bool writeFailed = false;
    // The encoder fills in error for its own failures; a refused write is known only here, through
    // writeFailed, and gets its text from lastErrno_.
    if (encoder_->Pass(packet, slot, VideoSink(writeFailed), error)) return true;
    if (writeFailed) error = WriteError();
    return false;
}

bool AviWriter::WriteVideo(const AVFrame& frame, std::int64_t slot, CaptureError& error) {
    bool writeFailed = false;
    if (encoder_->Encode(frame, slot, VideoSink(writeFailed), error)) return true;
    if (writeFailed) error = WriteError();
    return false;
}

bool AviWriter::WriteAudio(const std::uint8_t* data, std::size_t bytes, CaptureError& error) {
    if (!audioStream_ || bytes == 0) return true;
    AVPacket* pkt = audioPacket_.get();
    if (av_new_packet(pkt, static_cast<int>(bytes)) < 0) {
        error = {IDS_CAP_OUTOFMEM, "Out of memory for audio"};
        return false;
    }
    std::memcpy(pkt->data, data, bytes);
    const std::int64_t samples = std::int64_t(bytes) / audio_->BlockAlign();
    pkt->pts = pkt->dts = audioSamples_;
    pkt->duration = samples;
    pkt->flags = AV_PKT_FLAG_KEY;
    bool ok = WritePacket(pkt, audioStream_->index, audioStream_->time_base, nullptr);
    av_packet_unref(pkt);
    if (!ok) {
        error = WriteError();
        return false;
    }
    // Counted after the write, so a header update made inside WritePacket can lag by this block
    // but never claims samples that are not in the file.
    audioSamples_ += samples;
    return true;
}

bool AviWriter::Finish(CaptureError& error) {
    if (finished_) return true;
    finished_ = true;
    if (failed_) return FinishAfterFailure(error);
    bool ok = true;
    bool writeFailed = false;
    if (!encoder_->Flush(VideoSink(writeFailed), error)) {
        if (writeFailed) return FinishAfterFailure(error);
        ok = false;
    }
    if (endVideoAt_ > videoSlots_ && !WriteVideoEnd()) {
        error = WriteError();
        return FinishAfterFailure(error);
    }
    reserve_ = UniqueFd(-1); // the index goes into the room held for it
    avio_flush(io_);
    if (FlushHeld() < 0 || !SyncForFinish()) {
        failed_ = true;
        error = WriteError();
        FinishAfterFailure(error);
        return false;
    }
    deferHeader_ = true;
    int err = av_write_trailer(format_.get());
    avio_flush(io_);
    deferHeader_ = false;
    if (int held = FlushHeld(); held < 0 && err >= 0) err = held;
    // The rest (the header's fields) is written in place through the page cache.
    if (!body_->End() && err >= 0) {
        lastErrno_ = errno;
        err = AVERROR(lastErrno_);
    }
    if (err >= 0 && io_->error >= 0 && !WriteDeferredHeader()) err = AVERROR(lastErrno_);
    if ((err < 0 || io_->error < 0) && ok) {
        error = lastErrno_
                    ? WriteError()
                    : CaptureError{IDS_CAP_FILE_WRITE_ERROR, "Cannot finish the capture file \"" +
                                                                 path_ + "\": " + AvErrorText(err)};
        ok = false;
    }
    // A reused (preallocated) file is longer than what was written.
    if (::ftruncate(file_.get(), end_) != 0 && ok) {
        lastErrno_ = errno;
        error = WriteError();
        ok = false;
    }
    if (::fsync(file_.get()) != 0 && errno != EINVAL && ok) {
        lastErrno_ = errno;
        error = WriteError();
        ok = false;
    }
    if (::close(file_.Release()) != 0 && ok) {
        lastErrno_ = errno;
        error = WriteError();
        ok = false;
    }
    return ok;
}

bool AviWriter::WriteDeferredHeader() {
    // The index and the frames are on the disk before the header counts them.
    if (::fdatasync(file_.get()) != 0 && errno != EINVAL) {
        lastErrno_ = errno;
        return false;
    }
    auto put = [&](const HeaderWrite& w) {
        if (::pwrite(file_.get(), w.bytes.data(), w.bytes.size(), off_t(w.at)) == ssize_t(w.bytes.size()))
            return true;
        lastErrno_ = errno ? errno : EIO;
        return false;
    };
    for (const HeaderWrite& w : deferred_)
        if (w.at != 4 && !put(w)) return false;
    if (::fdatasync(file_.get()) != 0 && errno != EINVAL) {
        lastErrno_ = errno;
        return false;
    }
    for (const HeaderWrite& w : deferred_)
        if (w.at == 4 && !put(w)) return false;
    deferred_.clear();
    return true;
}

bool AviWriter::FinishAfterFailure(CaptureError& error) {
    reserve_ = UniqueFd(-1);
    SyncForFinish(); // the failure that brought it here was reported
    body_->End();
    FinishedCounts counts;
    std::string why = FinishCaptureFile(file_.get(), body_->InFile(), counts);
    if (why.empty() && ::fsync(file_.get()) != 0 && errno != EINVAL)
        why = std::string("saving it: ") + std::strerror(errno);
    videoSlots_ = std::min(videoSlots_, counts.videoChunks);
    const int closed = ::close(file_.Release());
    if (!why.empty()) {
        error = {IDS_CAP_FILE_WRITE_ERROR, "Cannot finish the capture file \"" + path_ + "\": " + why};
        return false;
    }
    (void)closed; // the write that failed was reported; an error on closing after it adds nothing
    return true;
}

} // namespace glimra::vfw::engine
