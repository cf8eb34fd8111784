#include "producer.h"

#include "device.h"
#include "futex.h"
#include "node_file.h"
#include "producer_report.h"
#include "real_calls.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace fakecam {

namespace {

timespec At(std::int64_t ns) {
    return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

// A damaged JPEG as a broken link delivers it: headers intact, the scan cut short, no EOI.
std::size_t CorruptLength(const std::vector<std::uint8_t>& jpeg) {
    std::size_t scan = 0;
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {
            scan = i;
            break;
        }
    // A scan starting at byte 600 of 30600 keeps 600 + 30000 / 3 = 10600 bytes.
    return scan + (jpeg.size() - scan) / 3;
}

// When each frame is taken and handed out. Free running, a frame is stamped when it is done, and
// a producer woken late (a loaded machine) starts its timeline anew instead of bursting. With a
// flash or a delivery latency, frame k is taken at k / fps s of CLOCK_MONOTONIC and stamped so,
// whenever it is handed out, and frames the producer was too late for count as dropped.
class Timeline {
public:
    Timeline(const CameraConfig& config, int fps, std::int64_t start)
        : fps_(fps), grid_(config.flashMs > 0 || config.latencyMs > 0), flashMs_(config.flashMs),
          latency_(config.latencyMs * 1000000), period_(1000000000LL / fps), next_(start),
          index_(start * fps / 1000000000LL) {}

    // The next frame, `delay` ns later than its turn: when to hand it out.
    std::int64_t Advance(std::int64_t delay) {
        if (!grid_) return next_ += period_ + delay;
        ++index_;
        if (delay > 0) index_ = IndexAfter(Taken(index_) + delay);
        return Taken(index_) + latency_;
    }
    // Woken at `now`: the frames skipped to stay on time.
    std::uint32_t CatchUp(std::int64_t now) {
        if (!grid_) {
            if (now - next_ > period_) next_ = now;
            return 0;
        }
        const std::int64_t due = IndexAfter(now - latency_) - 1;
        if (due <= index_) return 0;
        const auto skipped = static_cast<std::uint32_t>(due - index_);
        index_ = due;
        return skipped;
    }
    bool Flashes() const { return flashMs_ > 0 && index_ * 1000 % (flashMs_ * fps_) == 0; }
    std::int64_t Stamp(std::int64_t now) const { return grid_ ? Taken(index_) : now; }

private:
    std::int64_t Taken(std::int64_t k) const { return k * 1000000000LL / fps_; }
    // The first grid index taken at or after `ns`.
    std::int64_t IndexAfter(std::int64_t ns) const { return (ns * fps_ + 999999999LL) / 1000000000LL; }

    const std::int64_t fps_;
    const bool grid_;
    const std::int64_t flashMs_;
    const std::int64_t latency_;
    const std::int64_t period_;
    std::int64_t next_;
    std::int64_t index_;
};

void Run(Device* d, std::int64_t start) {
    // Named so that a profile, or a benchmark reading /proc, can tell the camera from its client.
    pthread_setname_np(pthread_self(), kProducerThreadName);
    std::uint8_t* base = nullptr;
    std::uint64_t delivered = 0;
    std::size_t mapped = 0;
    {
        std::lock_guard lock(d->state);
        for (const auto& b : d->buffers)
            mapped = std::max<std::size_t>(mapped, b.offset + b.length);
        base = static_cast<std::uint8_t*>(real::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_SHARED, d->memfd, 0));
    }
    if (base == MAP_FAILED) return;
    const bool mjpeg = d->fourcc == V4L2_PIX_FMT_MJPEG;
    Timeline timeline(d->config, d->fps, start);
    for (std::uint32_t sequence = 0;; ++sequence) {
        const std::int64_t next = timeline.Advance(d->config.faults.DelayBefore(sequence));
        const timespec deadline = At(next);
        while (d->stopWord.load() == 0 && FutexWait(d->stopWord, 0, &deadline) != ETIMEDOUT) {
        }
        if (d->stopWord.load() != 0) break;
        const std::int64_t now = MonotonicNs();
        sequence += timeline.CatchUp(now);
        int index = -1;
        std::shared_ptr<const FrameCycle> cycle;
        {
            std::lock_guard lock(d->state);
            if (!d->streaming) break;
            if (d->config.faults.UnplugsAt(sequence) && !d->unplugFired) {
                d->unplugFired = true;
                d->unplugged = true;
                ++d->generation;
                const auto back = d->config.faults.UnplugBackMs();
                d->backAt = back < 0 ? INT64_MAX : now + back * 1000000;
                UnplugNodeFile(d->config.node,
                               d->config.returnNode.empty() ? d->config.node : d->config.returnNode,
                               d->backAt);
                d->streaming = false;
                d->Changed();
                break;
            }
            cycle = d->cycle;
            if (d->config.faults.Dropped(sequence) || d->queued.empty() || !cycle) continue;
            index = d->queued.front();
            d->queued.pop_front();
            d->buffers[static_cast<std::size_t>(index)].state = Buffer::State::Filling;
        }
        Buffer& b = d->buffers[static_cast<std::size_t>(index)];
        const auto& frame = timeline.Flashes() ? cycle->Flash() : cycle->Frame(sequence);
        const bool corrupt = d->config.faults.Corrupted(sequence);
        std::size_t length = std::min<std::size_t>(frame.size(), b.length);
        if (corrupt && mjpeg) length = CorruptLength(frame);
        std::memcpy(base + b.offset, frame.data(), length);
        std::lock_guard lock(d->state);
        const std::int64_t stamp = timeline.Stamp(MonotonicNs());
        b.state = Buffer::State::Done;
        b.bytesused = static_cast<std::uint32_t>(length);
        b.sequence = sequence;
        b.error = corrupt && !mjpeg;
        b.timestamp = timeval{static_cast<time_t>(stamp / 1000000000), static_cast<suseconds_t>(stamp % 1000000000 / 1000)};
        d->done.push_back(index);
        d->Changed();
        ++delivered;
    }
    syscall(SYS_munmap, base, mapped);
    ReportProducerCpu(d->config.node, delivered);
}

} // namespace

void StartProducer(Device& device) {
    // Cleared before the thread starts, or a stop left from the last stream would end Run at once.
    // A former thread must be joined by now, since assigning over a joinable std::thread
    // terminates the program.
    device.stopWord.store(0);
    device.producer = std::thread(Run, &device, MonotonicNs());
}

} // namespace fakecam
