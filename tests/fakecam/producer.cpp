#include "producer.h"

#include "device.h"
#include "futex.h"
#include "node_file.h"
#include "real_calls.h"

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
    return scan + (jpeg.size() - scan) / 3;
}

void Run(Device* d, std::int64_t start) {
    std::uint8_t* base = nullptr;
    std::size_t mapped = 0;
    std::int64_t period;
    {
        std::lock_guard lock(d->state);
        for (const auto& b : d->buffers)
            mapped = std::max<std::size_t>(mapped, b.offset + b.length);
        base = static_cast<std::uint8_t*>(real::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_SHARED, d->memfd, 0));
        period = 1000000000LL / d->fps;
    }
    if (base == MAP_FAILED) return;
    const bool mjpeg = d->fourcc == V4L2_PIX_FMT_MJPEG;
    std::int64_t next = start + period;
    for (std::uint32_t sequence = 0;; ++sequence, next += period) {
        next += d->config.faults.DelayBefore(sequence);
        const timespec deadline = At(next);
        while (d->stopWord.load() == 0 && FutexWait(d->stopWord, 0, &deadline) != ETIMEDOUT) {
        }
        if (d->stopWord.load() != 0) break;
        // A producer woken late (a loaded machine) starts its timeline anew instead of bursting.
        const std::int64_t now = MonotonicNs();
        if (now - next > period) next = now;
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
                UnplugNodeFile(d->config.node, d->backAt);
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
        const auto& frame = cycle->Frame(sequence);
        const bool corrupt = d->config.faults.Corrupted(sequence);
        std::size_t length = std::min<std::size_t>(frame.size(), b.length);
        if (corrupt && mjpeg) length = CorruptLength(frame);
        std::memcpy(base + b.offset, frame.data(), length);
        std::lock_guard lock(d->state);
        const std::int64_t stamp = MonotonicNs();
        b.state = Buffer::State::Done;
        b.bytesused = static_cast<std::uint32_t>(length);
        b.sequence = sequence;
        b.error = corrupt && !mjpeg;
        b.timestamp = timeval{static_cast<time_t>(stamp / 1000000000), static_cast<suseconds_t>(stamp % 1000000000 / 1000)};
        d->done.push_back(index);
        d->Changed();
    }
    syscall(SYS_munmap, base, mapped);
}

} // namespace

void StartProducer(Device& device) {
    device.stopWord.store(0);
    device.producer = std::thread(Run, &device, MonotonicNs());
}

} // namespace fakecam
