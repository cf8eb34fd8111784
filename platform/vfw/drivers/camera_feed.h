// A V4L2 camera as a source of the bridge driver, read by our own V4L2Stream. Internal to
// platform/vfw.
//
// Threads: the camera's own thread ("glimra-camera") waits for, dequeues and hands out frames,
// unless a capture takes them itself: a caller of WaitNewerPacket waits on the device and
// dequeues on its own thread, and the camera's thread stands aside for as long as it keeps
// asking, so a frame passed through wakes one thread, not two. Taking (Wait, Dequeue, Deliver)
// is one taker at a time, under `takeMutex_`; the fields marked "the taker's" belong to it.
// Buffers are given back through the frames' own references, on any thread. Motion JPEG is
// decoded only for frames someone looks at: by the taker every frame while a caller of WaitNewer
// wants pictures, and each frame a coming look of Latest or LatestShown (the preview's, at its
// own rate) will take; else the newest frame on the caller's thread when one of them asks for
// it. A look of LatestShown gets the frame decoded no larger than it shows it (ShownPictures):
// the frame's full-size picture is decoded only when asked for (Completed).
// Everything the readers see (the newest frames, the counts, the failure) is behind `mutex_`.
//
// Unplugged: the failure stands while the camera is away (Away()), and the camera's thread waits
// for its node or a new video node of the same folder (NodeWatcher), and opens the first that
// answers as the same camera (its card and bus) with the same settings and control values; the
// failure is then cleared, the feed names the node it came back at, and Returns() counts one
// more. Only that thread swaps the stream; the other taker holds the stream it took for as long
// as it uses it. Nothing is asked of a descriptor once it answered ENODEV (V4l2Stream::Gone).
#pragma once

#include "vfw/drivers/shown_pictures.h"
#include "vfw/drivers/v4l2_stream.h"
#include "vfw/drivers/video_feed.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

struct AVCodecContext;

namespace glimra::vfw {

class CameraFeed final : public VideoFeed {
  public:
    // Opens the camera at `path` at the offered format nearest to `want` (want.frameRate {0, 1}:
    // that format's own rate). Null with `error` set when it cannot be opened.
    static std::unique_ptr<CameraFeed> Open(const std::string& path, const VideoFormat& want,
                                            std::string& error);
    ~CameraFeed() override;

    std::string SourceId() const override;
    VideoFormat Format() const override { return format_; }
    std::vector<VideoFormat> OfferedFormats() const override { return offered_; }
    std::optional<SourceFrame> WaitNewer(std::int64_t after,
                                         std::chrono::milliseconds timeout) override;
    std::optional<SourceFrame> WaitNewerPacket(std::int64_t after,
                                               std::chrono::milliseconds timeout) override;
    std::optional<SourceFrame> Latest() const override;
    std::optional<SourceFrame> LatestShown(int width, int height) const override;
    std::optional<SourceFrame> Completed(const SourceFrame& frame) const override;
    std::string Failure() const override;
    std::int64_t Returns() const override { return returns_; }
    bool Away() const override { return lost_ && !gaveUp_; }
    // Frames the camera delivered damaged, which the preview skipped.
    std::int64_t Damaged() const;

  private:
    CameraFeed() = default;
    // Waits up to `timeout` for the device and delivers the buffer it has done, unless the other
    // taker got it first. False once the device failed (see Failure()).
    bool TakeFrame(std::chrono::milliseconds timeout);
    std::shared_ptr<V4l2Stream> Stream() const;
    // How long a capture that takes frames itself keeps the camera's thread aside after it asks.
    std::int64_t PullLease() const;
    // Once the camera was lost: waits for it to come back and opens it again; false when asked
    // to stop first, or when it came back at another format.
    bool AwaitReturn();
    enum class Comeback { Reopened, NotYet, AnotherCamera, Refused };
    // The camera opened anew at `node` as it was; Refused (and `why`) when it came back unable
    // to deliver what it did.
    Comeback Reopen(const std::string& node, std::string& why);
    std::string Path() const;
    // Keeps the control values the camera has now, to set again once it returns.
    void NoteControls();
    // The camera's thread: takes frames until stopped, standing aside while a capture takes them.
    void Read();
    // Waits while a capture's lease on taking frames runs; false when none does.
    bool StandAside();
    void Deliver(V4l2Stream& stream, const V4l2Buffer& buffer);
    // The buffer as a frame of raw pixels: its own bytes where enough buffers are left to the
    // camera, else a copy (so a consumer holding frames never starves it).
    std::shared_ptr<const AVFrame> RawFrame(V4l2Stream& stream, const V4l2Buffer& buffer,
                                            bool keep);
    std::shared_ptr<const AVPacket> JpegPacket(V4l2Stream& stream, const V4l2Buffer& buffer,
                                               bool keep);
    std::shared_ptr<const AVFrame> Decode(AVCodecContext* decoder, const AVPacket& packet) const;
    // The newest frame with its picture, decoding it here where the capture thread has not.
    std::optional<SourceFrame> NewestPicture(std::unique_lock<std::mutex>& lock) const;
    // The newest frame with its full-size picture or one made at `width` x `height`, making
    // that here where the capture thread has not.
    std::optional<SourceFrame> NewestShown(std::unique_lock<std::mutex>& lock, int width,
                                           int height) const;
    // The newer of the last frames with a picture of either kind: the one a look keeps when the
    // newest does not decode. Under `mutex_`.
    std::optional<SourceFrame> Previous() const;
    // A look of Latest (`width` 0) or of LatestShown at that size.
    void NoteLook(int width, int height) const;
    // Whether a look of Latest is due before the frame after one arriving at `nowMicros`.
    bool LookDueBeforeNextFrame(std::int64_t nowMicros) const;
    void Fail(const std::string& why);

    std::string path_; // behind mutex_: the node it came back at, once it did
    V4l2Identity identity_;
    V4l2Settings settings_;
    mutable std::mutex streamMutex_;
    std::shared_ptr<V4l2Stream> stream_; // behind streamMutex_; null while the camera is away
    std::atomic<bool> lost_{false};
    std::atomic<bool> gaveUp_{false}; // lost, and no longer waited for
    std::atomic<std::int64_t> returns_{0};
    std::vector<V4l2ControlValue> controls_; // the camera's thread's
    std::int64_t controlsNotedMicros_ = 0;   // the camera's thread's
    VideoFormat format_;
    std::vector<VideoFormat> offered_;
    std::string label_; // behind mutex_
    bool jpeg_ = false;
    std::mutex takeMutex_;
    AVCodecContext* decoder_ = nullptr; // the taker's
    std::int64_t delivered_ = 0;        // the taker's
    // Until when (µs, steady clock) a capture takes frames itself and the camera's thread waits.
    std::atomic<std::int64_t> pulledUntil_{0};
    std::mutex asideMutex_;
    std::condition_variable aside_;
    mutable std::mutex demandMutex_;
    AVCodecContext* demandDecoder_ = nullptr; // the readers', behind demandMutex_
    std::atomic<std::int64_t> picturesWantedUntil_{0};
    mutable std::atomic<std::int64_t> lastLookMicros_{0};   // Latest's last call
    mutable std::atomic<std::int64_t> lookPeriodMicros_{0}; // and the time between its last two
    // The size the last look asked for (width << 32 | height), 0 for the full size.
    mutable std::atomic<std::int64_t> lookSize_{0};
    ShownPictures takerShown_;                  // the taker's
    mutable ShownPictures demandShown_;         // the readers', behind demandMutex_
    std::atomic<bool> stop_{false};
    std::thread reader_;

    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    mutable std::optional<SourceFrame> latest_; // the newest frame with its picture
    mutable std::optional<SourceFrame> latestShown_; // and with one made for a look's size
    mutable std::optional<SourceFrame> latestPacket_; // the newest frame, decoded or not
    mutable std::int64_t demandFailed_ = -1;   // the last frame a reader could not decode
    mutable std::int64_t damaged_ = 0;
    std::string failure_;
};

} // namespace glimra::vfw
