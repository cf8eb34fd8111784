// Reads a fuzz input as a sequence of small choices; past its end every choice is 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class FuzzInput {
  public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool More() const { return at_ < size_; }
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    bool Bit() { return Byte() & 1; }
    std::uint64_t Number(int bytes) {
        std::uint64_t n = 0;
        for (int i = 0; i < bytes; ++i)
            n |= std::uint64_t(Byte()) << (8 * i);
        return n;
    }
    std::vector<std::uint8_t> Bytes(std::size_t n) {
        std::vector<std::uint8_t> out(n);
        for (auto& b : out)
            b = Byte();
        return out;
    }
    // Up to `longest` bytes, the first byte giving the length.
    std::string Text(std::size_t longest) {
        const std::size_t n = Byte() % (longest + 1);
        std::string out;
        for (std::size_t i = 0; i < n; ++i)
            out += char(Byte());
        return out;
    }
    // Everything not read yet.
    std::string Rest() {
        std::string out(reinterpret_cast<const char*>(data_ + at_), size_ - at_);
        at_ = size_;
        return out;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};
