// A file descriptor that is closed on every path out, and the way video devices are opened.
// Internal to platform/vfw.
#pragma once

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <utility>

namespace glimra::vfw {

class UniqueFd {
  public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = other.Release();
        }
        return *this;
    }
    ~UniqueFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Hands the descriptor over, so that a failing close is seen by the caller.
    int Release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

// A V4L2 device, for reading and writing without blocking; get() < 0 with errno set on failure.
inline UniqueFd OpenDevice(const std::string& path) {
    return UniqueFd(::open(path.c_str(), O_RDWR | O_NONBLOCK));
}

} // namespace glimra::vfw
