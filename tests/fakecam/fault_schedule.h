// The faults a camera's configuration asks for, as `fault=` items:
//   drop@N[:C]        C frames (1 if not given) from sequence N are not delivered
//   stall@N:MS        no frame for MS ms before frame N
//   unplug@N[:BACK]   from frame N the device is gone; BACK ms later the node exists again
//   corrupt@N         frame N's JPEG loses the end of its scan data and its EOI marker
//   slowfirst:MS      the first frame after STREAMON comes MS late
// Frame numbers are the V4L2 sequence numbers of one streaming run (from STREAMON).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fakecam {

class FaultSchedule {
public:
    // Adds one item; false with `error` set when it does not parse.
    bool Add(const std::string& item, std::string* error);

    bool Dropped(std::uint32_t sequence) const;
    bool Corrupted(std::uint32_t sequence) const;
    // Extra wait before the frame, in nanoseconds.
    std::int64_t DelayBefore(std::uint32_t sequence) const;
    bool UnplugsAt(std::uint32_t sequence) const;
    // How long the node stays away once unplugged; negative for good.
    std::int64_t UnplugBackMs() const { return unplugBackMs_; }
    bool HasUnplug() const { return unplugAt_ >= 0; }

private:
    struct Range {
        std::int64_t first;
        std::int64_t count;
    };
    struct Stall {
        std::int64_t frame;
        std::int64_t ms;
    };
    std::vector<Range> drops_;
    std::vector<Stall> stalls_;
    std::vector<std::int64_t> corrupt_;
    std::int64_t slowFirstMs_ = 0;
    std::int64_t unplugAt_ = -1;
    std::int64_t unplugBackMs_ = -1;
};

} // namespace fakecam
