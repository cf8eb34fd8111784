// What both bench programs share: their options, their CPU clock, and a connected capture
// window on the test pattern at the job's size.
#pragma once

#include "win/winapi.h"

#include <map>
#include <string>

namespace glimra::bench {

// "--name value" pairs.
std::map<std::string, std::string> ParseOptions(int argc, char** argv);
int IntOption(const std::map<std::string, std::string>& options, const std::string& name,
              int fallback);
// "WxH"; leaves width and height as they are when the option is absent.
void SizeOption(const std::map<std::string, std::string>& options, int& width, int& height);

// User and system CPU seconds of this process.
double CpuSeconds();
// Runs the event loop for `ms` milliseconds.
void RunFor(int ms);

// A visible offscreen top-level window holding a capture window connected to driver 0, whose
// source delivers 24-bit RGB at width x height. A frame period other than 0 goes into the
// sequence setup before the format, so that the source opens at the capture's rate. Returns
// false with `why` set on failure.
struct BenchWindow {
    HWND top = 0;
    HWND cap = 0;
};
bool OpenBenchWindow(int width, int height, BenchWindow& window, std::string& why,
                     DWORD microSecPerFrame = 0);
void CloseBenchWindow(BenchWindow& window);

} // namespace glimra::bench
