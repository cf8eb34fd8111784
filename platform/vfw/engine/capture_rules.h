// The bounds of every number the capture window is given, each kept here once: the message
// handlers refuse what breaks one, and the engine holds a capture to the same.
// Internal to platform/vfw.
#pragma once

#include "vfw/vfw.h"
#include "vfw/vocabulary/capture_types.h"

#include <cstdint>
#include <optional>

namespace glimra::vfw {

// Audio: PCM of 1 or 2 channels, 8 or 16 bits, 1000 to 192000 samples a second.
constexpr std::int64_t kMinAudioRate = 1000;
constexpr std::int64_t kMaxAudioRate = 192000;
std::optional<CaptureError> CheckPcmSamples(std::int64_t rate, std::int64_t channels,
                                            std::int64_t bits);
// A whole audio record: the above, tagged PCM, with the block size and byte rate it implies.
std::optional<CaptureError> CheckAudioFormat(const WAVEFORMATEX& format);

// The frame period. A setup may ask for any period but 0; a capture, the source it reads and
// the file's timeline all run at the period in effect, which holds it to 1 ms .. 10 min (each
// slot without a frame is an empty chunk, so a near-zero period would bloat the file).
constexpr DWORD kDefaultFramePeriodUs = 66667;
constexpr DWORD kMinFramePeriodUs = 1000;
constexpr DWORD kMaxFramePeriodUs = 600'000'000;
// The period in effect for one a setup asks for (0: the default), with its rate. It is made
// only from the period asked for, so whoever holds one holds a period already bounded.
class FramePeriod {
  public:
    explicit FramePeriod(DWORD requestedUs);
    DWORD Micros() const { return micros_; }
    // The same as frames a second, the rate of the file's timeline and of a source opened for
    // the capture: the exact rate whose period rounds to the period in effect, whole (15/1,
    // 30/1) or of the 1000/1001 family (30000/1001), else 1000000/period (reduced).
    AVRational Rate() const { return rate_; }

  private:
    DWORD micros_;
    AVRational rate_;
};
// How many µs (`rate` frames a second) or samples (`samplesPerSecond`) `slots` frames last.
std::int64_t SlotsToMicros(std::int64_t slots, AVRational rate);
std::int64_t SlotsToSamples(std::int64_t slots, AVRational rate, std::int64_t samplesPerSecond);
// The setup as a whole: a period, a drop percentage of 0-100, at most 10 audio buffers.
bool SetupAccepted(const CAPTUREPARMS& setup);

// The slot of the file's timeline a frame falls into, from the time the source took it at and
// the time it arrived (both counted from the capture's first frame). The source's clock rules,
// so a frame handed over late is no drop; but never more than kMaxHandOverLateUs behind the
// arrival, so a source slower than the rate it was opened at shows as dropped frames rather
// than stretching the capture.
constexpr std::int64_t kMaxHandOverLateUs = 250'000;
std::int64_t FrameSlot(std::int64_t takenUs, std::int64_t arrivedUs, double periodUs);

// How many frames of a source streaming at `sourceRate` make one slot of a capture at
// `captureRate`: k when k of the source's periods last the capture's period to within 1 µs, the
// grain a capture's period is given in (66666 and 66667 µs both take every second frame of a
// 30 fps camera, 133333 µs every fourth); 0 when no whole number of them does (a capture faster
// than the source, or 20 fps of a 30 fps camera).
std::int64_t SourceFramesPerSlot(AVRational sourceRate, AVRational captureRate);
// The slot of a frame the source counts `sinceFirst` frames after the capture's first, at
// `framesPerSlot` frames a slot: every framesPerSlot-th frame from the first is taken, the ones
// between are nullopt (passed over on purpose, no drop). A counted frame that never came leaves
// its slot empty: that is a drop.
std::optional<std::int64_t> CountedSlot(std::int64_t sinceFirst, std::int64_t framesPerSlot);

// A video source that goes away during a capture and is waited for (VideoFeed::Away: a camera
// unplugged, a USB reset, a loose cable) may be back within this long: a USB camera plugged in
// again is enumerated and opened anew within one to two seconds, and its feed finds it within a
// quarter second of its node's return. Meanwhile the capture goes on and the time it is away
// becomes dropped frames; away longer, it is taken as gone and the capture ends.
constexpr std::int64_t kSourceAwayMaxUs = 3'000'000;

// Palettes: 1 to 256 colours, sampled from 1 to kMaxPaletteFrames frames (each sample is a
// whole frame held in memory, and each waits for the source, while the window is blocked).
constexpr std::int64_t kMaxPaletteColours = 256;
constexpr std::uint64_t kMaxPaletteFrames = 30;
std::optional<CaptureError> CheckPaletteColours(LPARAM colours);
std::optional<CaptureError> CheckPaletteFrames(WPARAM frames);

// The frame size a video format (DIB header) asks for: 32-8192 by 8-8192 pixels, rows either
// way up, one plane. Sets `width` and `height` (positive) when it is taken.
constexpr LONG kMinFrameWidth = 32;
constexpr LONG kMaxFrameWidth = 8192;
constexpr LONG kMinFrameHeight = 8;
constexpr LONG kMaxFrameHeight = 8192;
std::optional<CaptureError> CheckVideoHeader(const BITMAPINFOHEADER& header, int& width,
                                             int& height);

} // namespace glimra::vfw
