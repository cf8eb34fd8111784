#include "vfw/drivers/camera_feed.h"

#include "vfw/drivers/camera_source.h"
#include "vfw/drivers/node_watcher.h"
#include "vfw/drivers/shown_pictures.h"
#include "vfw/drivers/video_sources.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <pthread.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
}

namespace glimra::vfw {

namespace {

// Waiting this long for a frame lets the thread notice it is asked to stop.
constexpr std::chrono::milliseconds kPollTimeout{100};
// A caller of WaitNewer keeps every frame decoded for this long after its last call.
constexpr std::int64_t kPictureDemandMicros = 1'000'000;
// Looks of Latest are taken to have stopped after this many of their periods without one; a look
// this late is still counted as on time.
constexpr std::int64_t kLooksStoppedAfter = 4;
constexpr std::int64_t kLookSlackMicros = 5'000;
// Calls of Latest closer together than this are one look (a pump and a timer in the same turn).
constexpr std::int64_t kOneLookMicros = 2'000;
// A capture that takes frames itself keeps the camera's thread aside for its wait and, after it,
// for as long as the buffers still queued with the camera last at its rate, less two frames (a
// capture held up takes none meanwhile, so no fewer stay queued): 100 ms at the least (the three
// buffers always kept queued, at 30 fps), 250 ms at the most (the camera's thread takes the frames
// again this long after a capture stops asking). One held up longer (a slow disk) has the camera's
// thread take the frames meanwhile, before the camera runs out of buffers. The camera's thread
// wakes about this often meanwhile.
constexpr std::int64_t kPullLeaseMicros = 100'000;
constexpr std::int64_t kLongestPullLeaseMicros = 250'000;
constexpr std::int64_t kPullLeaseMarginFrames = 2;
constexpr std::chrono::milliseconds kPullTurn{50};
// Buffers that stay with the camera at all times; below that, frames are copied out.
constexpr int kBuffersKeptQueued = 3;
// A lost camera's node is looked at this often where no folder event tells of its return.
constexpr std::chrono::milliseconds kNodePoll{250};
// The control values to set again on a camera that returns are read back this often.
constexpr std::int64_t kControlsNotedEvery = 1'000'000;

std::int64_t NowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A held device buffer as an FFmpeg buffer: freeing it gives the buffer back.
AVBufferRef* WrapHeld(std::shared_ptr<const std::uint8_t> held, std::size_t bytes) {
    auto* owner = new std::shared_ptr<const std::uint8_t>(std::move(held));
    AVBufferRef* ref = av_buffer_create(
        const_cast<std::uint8_t*>(owner->get()), bytes,
        [](void* opaque, std::uint8_t*) {
            delete static_cast<std::shared_ptr<const std::uint8_t>*>(opaque);
        },
        owner, AV_BUFFER_FLAG_READONLY);
    if (!ref) delete owner;
    return ref;
}

AVBufferRef* CopyOf(const std::uint8_t* data, std::size_t bytes) {
    AVBufferRef* ref = av_buffer_alloc(bytes + AV_INPUT_BUFFER_PADDING_SIZE);
    if (!ref) return nullptr;
    std::memcpy(ref->data, data, bytes);
    std::memset(ref->data + bytes, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    return ref;
}

// Starts with a start-of-image marker and ends with an end-of-image marker (allowing for the
// padding some cameras add after it).
bool LooksLikeJpeg(const std::uint8_t* data, std::size_t bytes) {
    if (bytes < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
    const std::size_t from = bytes > 64 ? bytes - 64 : 2;
    for (std::size_t i = bytes - 1; i > from; --i)
        if (data[i - 1] == 0xFF && data[i] == 0xD9) return true;
    return false;
}

void FreePacket(const AVPacket* p) {
    AVPacket* owned = const_cast<AVPacket*>(p);
    av_packet_free(&owned);
}

AVCodecContext* OpenJpegDecoder() {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    AVCodecContext* decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!decoder) return nullptr;
    decoder->thread_count = 1;
    decoder->err_recognition = AV_EF_EXPLODE; // a damaged frame fails
    if (avcodec_open2(decoder, codec, nullptr) < 0) avcodec_free_context(&decoder);
    return decoder;
}

} // namespace

std::unique_ptr<CameraFeed> CameraFeed::Open(const std::string& path, const VideoFormat& want,
                                             std::string& error) {
    std::unique_ptr<CameraFeed> feed(new CameraFeed);
    feed->offered_ = CameraFormats(path, AVRational{15, 1});
    // A layout the camera does not offer gives way to the one it is set to.
    VideoFormat wanted = want;
    const bool offered = std::any_of(feed->offered_.begin(), feed->offered_.end(),
                                     [&](const VideoFormat& f) {
                                         return f.pixelFormat == want.pixelFormat;
                                     });
    if (!offered) wanted.pixelFormat = CameraPixelFormat(path);
    const VideoFormat chosen = NearestCameraFormat(feed->offered_, wanted);
    V4l2Settings settings;
    settings.fourcc = FourccOfPixelFormat(chosen.pixelFormat);
    if (!settings.fourcc) settings.fourcc = FourccOfPixelFormat(AV_PIX_FMT_YUYV422);
    settings.width = chosen.width;
    settings.height = chosen.height;
    if (chosen.frameRate.num > 0 && chosen.frameRate.den > 0) {
        settings.rateNum = chosen.frameRate.num;
        settings.rateDen = chosen.frameRate.den;
    }
    V4l2Error why;
    feed->path_ = path;
    feed->settings_ = settings;
    feed->stream_ = V4l2Stream::Open(path, settings, why);
    if (!feed->stream_) {
        error = "The camera " + path + " cannot be opened: " + why.text + ".";
        return nullptr;
    }
    const V4l2Format& got = feed->stream_->Format();
    feed->identity_ = feed->stream_->Identity();
    feed->label_ = "\"" + feed->stream_->Card() + "\" (" + path + ")";
    VideoFormat& f = feed->format_;
    f.width = got.width;
    f.height = got.height;
    f.pixelFormat = PixelFormatOfFourcc(got.fourcc);
    f.frameRate = got.rateNum > 0 ? AVRational{got.rateNum, got.rateDen} : chosen.frameRate;
    if (f.pixelFormat == AV_PIX_FMT_NONE) {
        error = "The camera " + feed->label_ + " delivers a pixel format this system cannot read.";
        return nullptr;
    }
    feed->jpeg_ = f.pixelFormat == kMotionJpeg;
    if (feed->jpeg_) {
        f.frameBytes = got.sizeImage;
        feed->decoder_ = OpenJpegDecoder();
        feed->demandDecoder_ = OpenJpegDecoder();
        if (!feed->decoder_ || !feed->demandDecoder_) {
            error = "The camera " + feed->label_ + " delivers Motion JPEG, which cannot be decoded.";
            return nullptr;
        }
    } else if (got.bytesPerLine < std::uint32_t(got.width) * 2) {
        error = "The camera " + feed->label_ + " states rows of " +
                std::to_string(got.bytesPerLine) + " bytes for " + std::to_string(got.width) +
                " pixels.";
        return nullptr;
    }
    feed->NoteControls();
    feed->reader_ = std::thread([raw = feed.get()] {
        pthread_setname_np(pthread_self(), "glimra-camera");
        raw->Read();
    });
    return feed;
}

CameraFeed::~CameraFeed() {
    {
        std::lock_guard lock(asideMutex_);
        stop_ = true;
    }
    aside_.notify_all();
    if (reader_.joinable()) reader_.join();
    avcodec_free_context(&decoder_);
    avcodec_free_context(&demandDecoder_);
}

std::string CameraFeed::SourceId() const {
    return CameraSource::IdOf(Path());
}

std::string CameraFeed::Path() const {
    std::lock_guard lock(mutex_);
    return path_;
}

std::optional<SourceFrame> CameraFeed::WaitNewer(std::int64_t after,
                                                 std::chrono::milliseconds timeout) {
    picturesWantedUntil_ = NowMicros() + kPictureDemandMicros;
    const auto until = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(mutex_);
    for (;;) {
        // The newest frame, not one decoded long ago: with nobody looking, frames arrive bare.
        if (!arrived_.wait_until(lock, until, [&] {
                return !failure_.empty() || (latestPacket_ && latestPacket_->number > after);
            }))
            return std::nullopt;
        if (!failure_.empty()) return std::nullopt;
        const std::int64_t newest = latestPacket_->number;
        auto picture = NewestPicture(lock);
        if (picture && picture->number > after) return picture;
        // Undecodable: the next frame may do.
        after = std::max(after, newest);
    }
}

std::optional<SourceFrame> CameraFeed::WaitNewerPacket(std::int64_t after,
                                                       std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (!failure_.empty()) return std::nullopt;
            if (latestPacket_ && latestPacket_->number > after) return latestPacket_;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        // The caller takes the frame itself; the camera's thread stands aside while it asks, in
        // turns short enough that a caller who stops asking soon has it take the frames again.
        const auto turn = std::min(left, kPullTurn);
        pulledUntil_ = NowMicros() + turn.count() * 1000 + PullLease();
        if (!TakeFrame(turn)) return std::nullopt;
    }
}

std::int64_t CameraFeed::PullLease() const {
    const std::shared_ptr<V4l2Stream> stream = lost_ ? nullptr : Stream();
    if (!stream) return kPullLeaseMicros;
    const V4l2Format& f = stream->Format();
    if (f.rateNum <= 0 || f.rateDen <= 0) return kPullLeaseMicros;
    const std::int64_t queued = stream->BufferCount() - stream->Outstanding();
    const std::int64_t lasts = (queued - kPullLeaseMarginFrames) * 1'000'000 * f.rateDen / f.rateNum;
    return std::clamp(lasts, kPullLeaseMicros, kLongestPullLeaseMicros);
}

void CameraFeed::NoteLook(int width, int height) const {
    const std::int64_t now = NowMicros();
    if (const std::int64_t before = lastLookMicros_; before <= 0 || now - before >= kOneLookMicros) {
        if (before > 0) lookPeriodMicros_ = now - before;
        lastLookMicros_ = now;
    }
    lookSize_ = width > 0 && height > 0 ? std::int64_t(width) << 32 | height : 0;
}

std::optional<SourceFrame> CameraFeed::Latest() const {
    NoteLook(0, 0);
    std::unique_lock lock(mutex_);
    return NewestPicture(lock);
}

std::optional<SourceFrame> CameraFeed::LatestShown(int width, int height) const {
    if (!jpeg_) return Latest();
    if (width <= 0 || height <= 0) {
        width = format_.width;
        height = format_.height;
    }
    NoteLook(width, height);
    std::unique_lock lock(mutex_);
    return NewestShown(lock, width, height);
}

std::optional<SourceFrame> CameraFeed::Previous() const {
    if (latest_ && (!latestShown_ || latestShown_->number < latest_->number)) return latest_;
    return latestShown_;
}

std::optional<SourceFrame> CameraFeed::NewestShown(std::unique_lock<std::mutex>& lock, int width,
                                                   int height) const {
    if (!latestPacket_) return std::nullopt;
    const SourceFrame& newest = *latestPacket_;
    if (newest.frame || !newest.packet ||
        (newest.shown && newest.shown->width == width && newest.shown->height == height))
        return newest;
    if (demandFailed_ == newest.number) return Previous();
    SourceFrame frame = newest;
    lock.unlock();
    std::shared_ptr<const AVFrame> picture;
    {
        std::lock_guard decoding(demandMutex_);
        picture = demandShown_.Make(*frame.packet, format_.width, format_.height, width, height);
    }
    lock.lock();
    if (!picture) {
        // The preview keeps the frame before.
        if (demandFailed_ != frame.number) ++damaged_;
        demandFailed_ = frame.number;
        return Previous();
    }
    frame.shown = std::move(picture);
    if (latestPacket_ && latestPacket_->number == frame.number) latestPacket_->shown = frame.shown;
    if (!latestShown_ || latestShown_->number <= frame.number) latestShown_ = frame;
    return frame;
}

std::optional<SourceFrame> CameraFeed::Completed(const SourceFrame& frame) const {
    if (frame.frame) return frame;
    if (!frame.packet) return std::nullopt;
    SourceFrame whole = frame;
    {
        std::lock_guard lock(mutex_);
        if (latest_ && latest_->number == frame.number) whole.frame = latest_->frame;
    }
    if (!whole.frame) {
        std::lock_guard decoding(demandMutex_);
        whole.frame = Decode(demandDecoder_, *frame.packet);
    }
    if (!whole.frame) return std::nullopt;
    return whole;
}

std::optional<SourceFrame> CameraFeed::NewestPicture(std::unique_lock<std::mutex>& lock) const {
    if (!latestPacket_ || latestPacket_->frame ||
        (latest_ && latest_->number >= latestPacket_->number) ||
        demandFailed_ == latestPacket_->number)
        return latest_;
    SourceFrame frame = *latestPacket_;
    lock.unlock();
    std::shared_ptr<const AVFrame> picture;
    {
        std::lock_guard decoding(demandMutex_);
        picture = Decode(demandDecoder_, *frame.packet);
    }
    lock.lock();
    if (!picture) {
        // The preview keeps the frame before.
        if (demandFailed_ != frame.number) ++damaged_;
        demandFailed_ = frame.number;
        return latest_;
    }
    frame.frame = std::move(picture);
    if (!latest_ || latest_->number < frame.number) latest_ = frame;
    return frame;
}

std::string CameraFeed::Failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

std::int64_t CameraFeed::Damaged() const {
    std::lock_guard lock(mutex_);
    return damaged_;
}

void CameraFeed::Fail(const std::string& why) {
    {
        std::lock_guard lock(mutex_);
        if (failure_.empty()) failure_ = "The camera " + label_ + " failed: " + why + ".";
    }
    arrived_.notify_all();
}

bool CameraFeed::LookDueBeforeNextFrame(std::int64_t nowMicros) const {
    const std::int64_t last = lastLookMicros_;
    const std::int64_t period = lookPeriodMicros_;
    if (last <= 0 || period <= 0 || format_.frameRate.num <= 0) return false;
    const std::int64_t since = nowMicros - last;
    if (since > kLooksStoppedAfter * period + kLookSlackMicros) return false; // nobody looks
    const std::int64_t nextLook = period - since % period;
    const std::int64_t frameInterval =
        std::int64_t(1'000'000) * format_.frameRate.den / format_.frameRate.num;
    return nextLook < frameInterval + kLookSlackMicros;
}

std::shared_ptr<V4l2Stream> CameraFeed::Stream() const {
    std::lock_guard lock(streamMutex_);
    return stream_;
}

bool CameraFeed::TakeFrame(std::chrono::milliseconds timeout) {
    const std::shared_ptr<V4l2Stream> stream = lost_ ? nullptr : Stream();
    if (!stream) return false;
    V4l2Error error;
    const auto waited = stream->Wait(timeout, error);
    if (waited == V4l2Stream::WaitResult::Failed) {
        if (stream->Gone()) lost_ = true; // the other taker learnt it first
        Fail(error.text);
        return false;
    }
    if (waited == V4l2Stream::WaitResult::TimedOut) return true; // a stall is the reader's call
    std::unique_lock taking(takeMutex_);
    V4l2Buffer buffer;
    if (!stream->Dequeue(buffer, error)) {
        if (error.code != EAGAIN) {
            if (stream->Gone()) lost_ = true;
            Fail(error.text);
            return false;
        }
        // The other taker got it, or the device woke us for nothing: a moment before the next.
        taking.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }
    Deliver(*stream, buffer);
    return true;
}

bool CameraFeed::StandAside() {
    std::unique_lock lock(asideMutex_);
    const std::int64_t until = pulledUntil_;
    const std::int64_t now = NowMicros();
    if (now >= until) return false;
    aside_.wait_for(lock, std::chrono::microseconds(until - now), [&] { return stop_.load(); });
    return true;
}

void CameraFeed::Read() {
    while (!stop_) {
        if (StandAside()) continue;
        if (TakeFrame(kPollTimeout)) {
            if (NowMicros() - controlsNotedMicros_ >= kControlsNotedEvery) NoteControls();
            continue;
        }
        if (!lost_ || !AwaitReturn()) return;
    }
}

void CameraFeed::NoteControls() {
    const std::shared_ptr<V4l2Stream> stream = Stream();
    if (!stream) return;
    controlsNotedMicros_ = NowMicros();
    if (auto values = stream->ReadControls(); values && !stream->Gone())
        controls_ = std::move(*values);
}

bool CameraFeed::AwaitReturn() {
    {
        // The lost device only closes, once the frames still held of it are given back.
        std::lock_guard taking(takeMutex_);
        std::lock_guard lock(streamMutex_);
        stream_.reset();
    }
    NodeWatcher watcher(Path(), kNodePoll);
    std::string why;
    while (!stop_) {
        const std::vector<std::string> nodes = watcher.WaitForCandidates(kPollTimeout);
        if (nodes.empty()) continue;
        for (const std::string& node : nodes) {
            switch (Reopen(node, why)) {
            case Comeback::Reopened:
                return true;
            case Comeback::AnotherCamera:
                watcher.SetAside(node);
                break;
            case Comeback::Refused:
                Fail(why);
                gaveUp_ = true;
                return false;
            case Comeback::NotYet:
                break;
            }
        }
        // A node is there before its device answers (udev still setting it up).
        std::this_thread::sleep_for(kPollTimeout);
    }
    gaveUp_ = true;
    return false;
}

CameraFeed::Comeback CameraFeed::Reopen(const std::string& node, std::string& why) {
    V4l2Error error;
    // Asked first, so that another camera at the node is never set streaming.
    const std::optional<V4l2Identity> identity = QueryV4l2Identity(node, error);
    if (!identity) return Comeback::NotYet;
    if (*identity != identity_) return Comeback::AnotherCamera;
    std::shared_ptr<V4l2Stream> stream = V4l2Stream::Open(node, settings_, error);
    if (!stream) return Comeback::NotYet;
    if (stream->Identity() != identity_) return Comeback::AnotherCamera;
    const V4l2Format& got = stream->Format();
    if (PixelFormatOfFourcc(got.fourcc) != format_.pixelFormat || got.width != format_.width ||
        got.height != format_.height) {
        why = "it came back at another format";
        return Comeback::Refused;
    }
    stream->WriteControls(controls_);
    {
        std::lock_guard taking(takeMutex_);
        std::lock_guard lock(streamMutex_);
        stream_ = std::move(stream);
    }
    {
        std::lock_guard lock(mutex_);
        failure_.clear();
        if (node != path_) {
            path_ = node;
            label_ = "\"" + identity_.card + "\" (" + node + ")";
        }
    }
    lost_ = false;
    ++returns_;
    return Comeback::Reopened;
}

std::shared_ptr<const AVFrame> CameraFeed::RawFrame(V4l2Stream& stream, const V4l2Buffer& buffer,
                                                    bool keep) {
    const V4l2Format& f = stream.Format();
    AVFrame* frame = av_frame_alloc();
    if (!frame) return nullptr;
    std::shared_ptr<const AVFrame> owned(frame, FreeFrame);
    frame->format = format_.pixelFormat;
    frame->width = f.width;
    frame->height = f.height;
    frame->buf[0] = keep ? WrapHeld(stream.Hold(buffer), buffer.bytes)
                         : CopyOf(buffer.data, buffer.bytes);
    if (!keep) stream.Requeue(buffer.index);
    if (!frame->buf[0]) return nullptr;
    if (av_image_fill_arrays(frame->data, frame->linesize, frame->buf[0]->data,
                             format_.pixelFormat, f.width, f.height, 1) < 0)
        return nullptr;
    if (format_.pixelFormat == AV_PIX_FMT_YUYV422 || format_.pixelFormat == AV_PIX_FMT_UYVY422 ||
        format_.pixelFormat == AV_PIX_FMT_BGR24 || format_.pixelFormat == AV_PIX_FMT_RGB24)
        frame->linesize[0] = static_cast<int>(f.bytesPerLine); // rows may be padded
    return owned;
}

std::shared_ptr<const AVPacket> CameraFeed::JpegPacket(V4l2Stream& stream,
                                                       const V4l2Buffer& buffer, bool keep) {
    AVPacket* packet = av_packet_alloc();
    if (!packet) return nullptr;
    std::shared_ptr<const AVPacket> owned(packet, FreePacket);
    packet->buf = keep ? WrapHeld(stream.Hold(buffer), buffer.bytes)
                       : CopyOf(buffer.data, buffer.bytes);
    if (!keep) stream.Requeue(buffer.index);
    if (!packet->buf) return nullptr;
    packet->data = packet->buf->data;
    packet->size = static_cast<int>(buffer.bytes);
    packet->flags = AV_PKT_FLAG_KEY;
    return owned;
}

std::shared_ptr<const AVFrame> CameraFeed::Decode(AVCodecContext* decoder,
                                                  const AVPacket& packet) const {
    if (avcodec_send_packet(decoder, &packet) < 0) {
        avcodec_flush_buffers(decoder);
        return nullptr;
    }
    AVFrame* frame = av_frame_alloc();
    std::shared_ptr<const AVFrame> owned(frame, FreeFrame);
    if (!frame || avcodec_receive_frame(decoder, frame) < 0 || frame->decode_error_flags) {
        avcodec_flush_buffers(decoder);
        return nullptr;
    }
    testing::CountJpegDecode(frame->width, frame->height, frame->width, frame->height);
    return owned;
}

void CameraFeed::Deliver(V4l2Stream& stream, const V4l2Buffer& buffer) {
    const std::int64_t now = NowMicros();
    const V4l2Format& f = stream.Format();
    // A damaged or short frame goes back at once and becomes a gap in the sequence.
    const bool whole = jpeg_ ? LooksLikeJpeg(buffer.data, buffer.bytes)
                             : buffer.bytes >= std::size_t(f.bytesPerLine) * f.height;
    if (buffer.error || !whole) {
        stream.Requeue(buffer.index);
        std::lock_guard lock(mutex_);
        ++damaged_;
        return;
    }
    const bool keep = stream.Outstanding() <= stream.BufferCount() - kBuffersKeptQueued;
    SourceFrame frame;
    bool undecodable = false;
    if (jpeg_) {
        frame.packet = JpegPacket(stream, buffer, keep);
        if (!frame.packet) {
            Fail("out of memory for a frame");
            return;
        }
        // A capture's pictures whole; a look's as large as it shows them.
        const std::int64_t lookSize = lookSize_;
        const bool lookDue = LookDueBeforeNextFrame(now);
        if (now < picturesWantedUntil_ || (lookDue && lookSize == 0)) {
            frame.frame = Decode(decoder_, *frame.packet);
            undecodable = !frame.frame;
        } else if (lookDue) {
            frame.shown = takerShown_.Make(*frame.packet, f.width, f.height, int(lookSize >> 32),
                                           int(lookSize & 0xFFFFFFFF));
            undecodable = !frame.shown;
        }
    } else {
        frame.frame = RawFrame(stream, buffer, keep);
        if (!frame.frame) {
            Fail("out of memory for a frame");
            return;
        }
    }
    frame.number = delivered_++;
    frame.sequence = buffer.sequence;
    frame.steadyMicros = now;
    frame.sourceMicros = buffer.monotonic && buffer.timestampMicros > 0 ? buffer.timestampMicros
                                                                         : now;
    frame.steadySource = true; // CLOCK_MONOTONIC either way
    {
        std::lock_guard lock(mutex_);
        if (undecodable) {
            // The preview keeps the frame before; a capture still gets the camera's bytes.
            ++damaged_;
            demandFailed_ = frame.number;
        }
        if (frame.frame) latest_ = frame;
        if (frame.shown) latestShown_ = frame;
        latestPacket_ = std::move(frame);
    }
    arrived_.notify_all();
}

} // namespace glimra::vfw
