// The least a capture program can do with a V4L2 camera: its buffers mapped, each frame handed
// over as the driver filled it and queued again right after. The floor bench/run holds the
// capture window to.
#pragma once

#include <linux/videodev2.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace glimra::bench {

class FloorCamera {
  public:
    FloorCamera() = default;
    ~FloorCamera(); // streaming off, buffers unmapped, the device closed
    FloorCamera(const FloorCamera&) = delete;
    FloorCamera& operator=(const FloorCamera&) = delete;

    // Opens `device` (blocking), sets the format and rate, maps `buffers` buffers, queues them
    // and starts streaming. False with `why` set.
    bool Start(const std::string& device, std::uint32_t fourcc, int width, int height, int fps,
               int buffers, std::string& why);
    // Waits for the next filled buffer: its bytes, or nullptr with `why` set.
    const std::uint8_t* Next(std::size_t& length, std::string& why);
    // Gives the buffer Next returned back to the driver.
    bool Requeue(std::string& why);

  private:
    struct Mapping {
        void* data = nullptr;
        std::size_t length = 0;
    };
    int fd_ = -1;
    bool streaming_ = false;
    std::vector<Mapping> maps_;
    v4l2_buffer held_{};
};

} // namespace glimra::bench
