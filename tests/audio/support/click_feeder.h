// Feeds a pulse pipe source in real time as a microphone would hear a click at known instants:
// sample i is the sound at i / rate s of CLOCK_MONOTONIC, silence but for a click (half a
// millisecond up, half down) starting at each multiple of the interval, and each millisecond
// is written just after it has passed.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace glimra::audio_testing {

class ClickFeeder {
  public:
    // Starts feeding the fifo at `path` (s16le mono at `rate`); throws std::runtime_error when it
    // cannot be opened.
    ClickFeeder(const std::string& path, int rate, std::chrono::milliseconds interval);
    ~ClickFeeder(); // stops feeding
    ClickFeeder(const ClickFeeder&) = delete;
    ClickFeeder& operator=(const ClickFeeder&) = delete;

  private:
    void Run();

    const int rate_;
    const std::int64_t intervalSamples_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace glimra::audio_testing
