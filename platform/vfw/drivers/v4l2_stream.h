// One V4L2 capture device streaming into memory-mapped buffers. Internal to platform/vfw.
//
// Threads: Wait may be called on several threads at once; Dequeue is called by one thread at a
// time (the feed's taker), and the descriptor is non-blocking, so a buffer another thread took
// first is EAGAIN, not a wait. A dequeued buffer belongs to whoever holds it; giving it back
// may happen on any thread and takes the device's mutex, as Dequeue and the end of streaming
// do, so they never cross. The mappings live in `Device`, shared by the stream and every buffer
// handed out, and go with the last of them: a buffer held past the stream's end stays readable
// (the descriptor is closed then, and the kernel keeps mapped buffers alive).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace glimra::vfw {

// What a V4L2 call said, with the call and the device it was made on.
struct V4l2Error {
    int code = 0; // errno; 0 for none
    std::string text;
    explicit operator bool() const { return code != 0; }
};

struct V4l2Settings {
    std::uint32_t fourcc = 0; // V4L2_PIX_FMT_*
    int width = 0;
    int height = 0;
    // Frames per second asked for as num/den; 0 keeps the device's own interval.
    int rateNum = 0;
    int rateDen = 1;
    // Besides the few the frames handed out hold (the newest, the one shown, the one being
    // written), enough to cover a quarter second at 30 fps: longer than a capture that takes its
    // frames itself may be away before the feed's own thread takes them again.
    int buffers = 12;
};

// The format as the device took it.
struct V4l2Format {
    std::uint32_t fourcc = 0;
    int width = 0;
    int height = 0;
    std::uint32_t bytesPerLine = 0;
    std::uint32_t sizeImage = 0; // the largest frame, for compressed formats
    int rateNum = 0;             // frames per second as num/den; 0 when the device says none
    int rateDen = 1;
};

// A filled buffer: its bytes until Requeue gives it back.
struct V4l2Buffer {
    std::uint32_t index = 0;
    const std::uint8_t* data = nullptr;
    std::size_t bytes = 0;
    std::uint32_t sequence = 0;
    std::int64_t timestampMicros = 0; // CLOCK_MONOTONIC where the device says so
    bool monotonic = false;
    bool error = false; // V4L2_BUF_FLAG_ERROR: the data may be damaged
};

// Which camera a device is, as QUERYCAP tells: the same camera plugged in again has the same
// card and bus, whatever node it comes back at.
struct V4l2Identity {
    std::string card;
    std::string bus;
    bool operator==(const V4l2Identity&) const = default;
};
// Opens `path` only to ask which camera it is; nullopt with `error` set when it does not answer.
std::optional<V4l2Identity> QueryV4l2Identity(const std::string& path, V4l2Error& error);

// A control's value, as read back to be set again on the same camera opened anew.
struct V4l2ControlValue {
    std::uint32_t id = 0;
    std::int32_t value = 0;
};

class V4l2Stream {
  public:
    // Opens `path`, sets the format and rate, maps the buffers and starts streaming.
    static std::unique_ptr<V4l2Stream> Open(const std::string& path, const V4l2Settings& settings,
                                            V4l2Error& error);
    ~V4l2Stream(); // stops streaming; buffers still held stay mapped until given back

    const V4l2Format& Format() const { return format_; }
    const std::string& Path() const { return path_; }
    const std::string& Card() const { return identity_.card; }
    const V4l2Identity& Identity() const { return identity_; }
    int BufferCount() const;

    enum class WaitResult { Ready, TimedOut, Failed };
    // Waits until a buffer is done or `timeout` passes.
    WaitResult Wait(std::chrono::milliseconds timeout, V4l2Error& error);
    // Takes the next done buffer: true with `buffer`, false with error.code EAGAIN when none is
    // done yet, or another code when the device failed.
    bool Dequeue(V4l2Buffer& buffer, V4l2Error& error);
    // Holds a dequeued buffer's bytes; the last copy of it gives the buffer back to the
    // device (from any thread; after the stream ended it only unmaps).
    std::shared_ptr<const std::uint8_t> Hold(const V4l2Buffer& buffer);
    // Gives a buffer back at once (one that is not kept).
    void Requeue(std::uint32_t index);
    // Buffers handed out and not given back yet.
    int Outstanding() const;
    // The values of the controls that can be set now (in the device's order, so an automatic
    // control comes before the one it governs); nullopt when the device failed to answer.
    std::optional<std::vector<V4l2ControlValue>> ReadControls() const;
    // Sets them again; ones the device refuses now are left as they are.
    void WriteControls(const std::vector<V4l2ControlValue>& controls);
    // The device answered ENODEV (unplugged): nothing more is asked of it, not even at the end.
    // Every call on the descriptor checks this first, under the device's mutex, so a call that
    // learns of it on one thread keeps every other thread's calls off the dead descriptor.
    bool Gone() const;

  private:
    struct Device;
    explicit V4l2Stream(std::shared_ptr<Device> device) : device_(std::move(device)) {}

    std::shared_ptr<Device> device_;
    std::string path_;
    V4l2Identity identity_;
    V4l2Format format_;
};

// Runs a V4L2 ioctl again when a signal interrupted it.
int V4l2Ioctl(int fd, unsigned long request, void* arg);

} // namespace glimra::vfw
