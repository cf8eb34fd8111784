// The images a streaming camera replays: a cycle of 30 frames prepared ahead for one format,
// size and set of picture controls, so that delivering a frame costs one copy. Frame i of the
// cycle shows bars and a square moved i steps on, and its frame-number strip carries i; after the
// cycle comes a frame all white, the flash.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fakecam {

constexpr int kCycleLength = 30;

struct PictureSettings {
    std::uint32_t fourcc = 0;
    int width = 0;
    int height = 0;
    int brightness = 0; // -64..64, 0 leaves the picture as drawn
    int contrast = 32;  // 0..64, 32 leaves it
    int saturation = 64; // 0..128, 64 leaves it

    std::string Key() const;
};

class FrameCycle {
public:
    // Prepares (or finds in this process or the on-disk cache) the cycle. Null when the
    // encoder fails, which is reported on stderr.
    static std::shared_ptr<const FrameCycle> Get(const PictureSettings& settings);

    const std::vector<std::uint8_t>& Frame(std::uint32_t sequence) const {
        return frames_[sequence % kCycleLength];
    }
    const std::vector<std::uint8_t>& Flash() const { return frames_[kCycleLength]; }

private:
    std::vector<std::vector<std::uint8_t>> frames_;
    friend struct CycleBuilder;
};

} // namespace fakecam
