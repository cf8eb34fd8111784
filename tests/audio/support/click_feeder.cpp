/*
 * Writes 16-bit samples to a fifo from a thread of its own, which wakes about once a millisecond
 * and brings the stream up to the present moment. The position of a sample within the interval
 * alone decides whether it is click or silence. The constructor opens the fifo before it starts
 * the thread, and the destructor joins the thread before it closes the descriptor, so Run() has a
 * valid one throughout.
 */
#include "audio/support/click_feeder.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace glimra::audio_testing {

namespace {

// About 0.73 of full scale, well above the 0.3 at which ReadAvMarks takes a sample for a click.
constexpr std::int16_t kClickLevel = 24000;

std::int64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

} // namespace

ClickFeeder::ClickFeeder(const std::string& path, int rate, std::chrono::milliseconds interval)
    : rate_(rate), intervalSamples_(std::int64_t(rate) * interval.count() / 1000) {
    // The server holds the fifo open for reading, so this does not wait for a reader.
    fd_ = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("cannot open the pipe source's fifo " + path);
    thread_ = std::thread([this] { Run(); });
}

ClickFeeder::~ClickFeeder() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
}

void ClickFeeder::Run() {
    // A millisecond of samples: at 48000 Hz 48, of which 24 are up and 24 down.
    const std::int64_t clickSamples = rate_ / 1000;
    std::int64_t next = MonotonicNs() * rate_ / 1'000'000'000; // the next sample to write
    std::vector<std::int16_t> block;
    std::int64_t wake = MonotonicNs();
    while (!stop_) {
        // The deadline is absolute and moves on by a fixed step, so late wake-ups do not add up;
        // the loop below writes whatever a late one left due.
        wake += 1'000'000;
        const timespec at{time_t(wake / 1'000'000'000), long(wake % 1'000'000'000)};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
        const std::int64_t heard = MonotonicNs() * rate_ / 1'000'000'000; // samples before now
        block.clear();
        for (; next < heard; ++next) {
            const std::int64_t into = next % intervalSamples_;
            std::int16_t v = 0;
            if (into < clickSamples) v = into < clickSamples / 2 ? kClickLevel : -kClickLevel;
            block.push_back(v);
        }
        const auto* p = reinterpret_cast<const char*>(block.data());
        std::size_t left = block.size() * sizeof(std::int16_t);
        while (left > 0 && !stop_) {
            const ssize_t n = write(fd_, p, left);
            if (n <= 0) return;
            p += n;
            left -= std::size_t(n);
        }
    }
}

} // namespace glimra::audio_testing
