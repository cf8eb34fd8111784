// What the bench programs share: their options, their CPU clock, and a connected capture
// window at the job's size and format.
#pragma once

#include "vfw/vfw.h"
#include "win/winapi.h"

#include <map>
#include <string>

namespace glimra::bench {

// "--name value" pairs.
std::map<std::string, std::string> ParseOptions(int argc, char** argv);
int IntOption(const std::map<std::string, std::string>& options, const std::string& name,
              int fallback);
std::string TextOption(const std::map<std::string, std::string>& options,
                       const std::string& name, const std::string& fallback);

// The video format a job asks of the driver: "--size WxH" and "--format rgb24|yuyv|mjpeg".
struct BenchFormat {
    int width = 640;
    int height = 480;
    DWORD compression = BI_RGB;
    WORD bitCount = 24;
};
// False with `why` set for a format name it does not know.
bool FormatOption(const std::map<std::string, std::string>& options, BenchFormat& format,
                  std::string& why);

// User and system CPU seconds of this process, all threads.
double CpuSeconds();
// CLOCK_MONOTONIC in nanoseconds, the clock V4L2 buffers are stamped with.
long long MonotonicNs();
// Runs the event loop for `ms` milliseconds.
void RunFor(int ms);

// A visible offscreen top-level window holding a capture window connected to driver 0, as
// large as the frames or `windowWidth` x `windowHeight`. When `source` is given it is chosen
// in the Source dialog, as a user would. A frame period other than 0 goes into the sequence
// setup before the format, so that the source opens at the capture's rate. Returns false with
// `why` set on failure.
struct BenchWindow {
    HWND top = 0;
    HWND cap = 0;
};
bool OpenBenchWindow(const BenchFormat& format, BenchWindow& window, std::string& why,
                     DWORD microSecPerFrame = 0, const std::string& source = {},
                     int windowWidth = 0, int windowHeight = 0);
void CloseBenchWindow(BenchWindow& window);

} // namespace glimra::bench
