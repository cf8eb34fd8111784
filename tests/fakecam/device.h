// One fake camera's state in this process, and the open file handles on it.
#pragma once

#include "camera_config.h"
#include "controls.h"
#include "frame_cycle.h"
#include "modes.h"

#include <linux/videodev2.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace fakecam {

class Device;

// What one open() made; dup'd descriptors share it, as they share a kernel file.
struct FileHandle {
    Device* device = nullptr;
    int signalFd = -1;         // our own duplicate of the eventfd, readable while something is ready
    int references = 1;        // descriptors naming it
    std::uint64_t generation;  // the device's plug generation at open
    std::uint32_t priority = V4L2_PRIORITY_DEFAULT;
    bool signalled = false;
    bool toldGone = false;     // a call on it was answered ENODEV (see dead_calls.h)
    struct Subscription {
        std::uint32_t type;
        std::uint32_t id;
        std::uint32_t flags;
    };
    std::vector<Subscription> subscriptions;
    std::deque<v4l2_event> events;
    std::uint32_t eventSequence = 0;
};

struct Buffer {
    enum class State { Dequeued, Queued, Filling, Done };
    State state = State::Dequeued;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    std::uint32_t bytesused = 0;
    std::uint32_t sequence = 0;
    bool error = false;
    timeval timestamp{};
};

class Device {
public:
    explicit Device(const CameraConfig& config) { Reset(config); }
    ~Device() = delete; // devices live as long as the process

    // Back to the configured format and default controls, no buffers.
    void Reset(const CameraConfig& config);

    // Serialises the ioctls that change state; waits (DQBUF, DQEVENT) and the producer never
    // take it, so STREAMOFF from another thread can end a blocking DQBUF.
    std::mutex operation;
    // Guards everything below; never held while waiting or copying frames.
    std::mutex state;

    CameraConfig config;
    std::uint32_t fourcc = 0;
    Size size{};
    int fps = 30;
    Controls controls;

    std::vector<FileHandle*> handles;
    int priorityCount[4] = {};

    int memfd = -1;
    std::vector<Buffer> buffers;
    FileHandle* owner = nullptr;
    bool streaming = false;
    std::deque<int> queued;
    std::deque<int> done;
    std::shared_ptr<const FrameCycle> cycle;

    // Plugged-in state: an unplug makes every handle of an older generation dead.
    std::uint64_t generation = 0;
    bool unplugged = false;
    std::int64_t backAt = 0; // monotonic ns; INT64_MAX for never
    bool unplugFired = false;

    // Bumped (and woken) on every change a waiter may care about.
    std::atomic<std::uint32_t> wakeWord{0};
    // The producer's stop request, a futex word of its own.
    std::atomic<std::uint32_t> stopWord{0};
    std::thread producer;

    bool Dead(const FileHandle* fh) const { return fh->generation != generation; }
    int LiveHandles() const;
    std::uint32_t MaxPriority() const;
    // 0, or EBUSY when a handle holds a higher priority than `fh`.
    int CheckPriority(const FileHandle* fh) const;

    // With `state` held: wakes waiters and makes each handle's eventfd readable exactly while
    // a frame is done, the queue is not streaming, an event is pending or the device is gone.
    void Changed();
    // With `state` held: poll bits for the handle (before masking by the events asked for).
    short PollBits(const FileHandle* fh) const;
    // With `state` held: queues an event to every handle subscribed to it but `except`
    // (unless that one asked for feedback).
    void SendEvent(const v4l2_event& event, const FileHandle* except);

    // Stops and joins the producer, puts every buffer back to dequeued. Takes `state` itself;
    // call with `operation` held.
    void StopStreaming();
    // Drops the buffers (the memfd goes; existing mappings stay valid). With `operation` held.
    void FreeBuffers();
};

std::int64_t MonotonicNs();

} // namespace fakecam
