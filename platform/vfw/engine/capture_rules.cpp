/*
 * Holds the numbers a capture is asked for to their bounds and does the arithmetic of its
 * timeline. The checks share one shape: nullopt lets a value through, a CaptureError names the
 * refused value and the range that is taken. FramePeriod turns a requested period into a bounded
 * one with a rational rate, and the slot conversions work from such a rate. A frame finds its slot
 * by the clock or, where the source's rate divides evenly, by its count. No state is kept between
 * calls.
 */
#include "vfw/engine/capture_rules.h"

#include <algorithm>
#include <cmath>
#include <string>

extern "C" {
#include <libavutil/mathematics.h>
}

namespace glimra::vfw {

std::optional<CaptureError> CheckPcmSamples(std::int64_t rate, std::int64_t channels,
                                            std::int64_t bits) {
    if ((channels == 1 || channels == 2) && (bits == 8 || bits == 16) && rate >= kMinAudioRate &&
        rate <= kMaxAudioRate)
        return std::nullopt;
    return CaptureError{IDS_CAP_WAVE_OPEN_ERROR,
                        "The audio format " + std::to_string(rate) + " Hz, " +
                            std::to_string(bits) + " bits, " + std::to_string(channels) +
                            " channel(s) cannot be recorded: PCM of 1 or 2 channels, 8 or 16 "
                            "bits, " +
                            std::to_string(kMinAudioRate) + " to " +
                            std::to_string(kMaxAudioRate) + " Hz can."};
}

std::optional<CaptureError> CheckAudioFormat(const WAVEFORMATEX& f) {
    if (f.wFormatTag != WAVE_FORMAT_PCM)
        return CaptureError{IDS_CAP_WAVE_OPEN_ERROR,
                            "The audio format tag " + std::to_string(f.wFormatTag) +
                                " cannot be recorded: only PCM (tag 1) can."};
    if (auto refused = CheckPcmSamples(f.nSamplesPerSec, f.nChannels, f.wBitsPerSample))
        return refused;
    // Exact, because CheckPcmSamples has already limited the bits to 8 or 16: 16-bit stereo gives
    // 4 bytes, so 44100 Hz needs a byte rate of 176400.
    const std::int64_t block = std::int64_t(f.nChannels) * f.wBitsPerSample / 8;
    if (f.nBlockAlign != block || std::int64_t(f.nAvgBytesPerSec) != f.nSamplesPerSec * block)
        return CaptureError{IDS_CAP_WAVE_OPEN_ERROR,
                            "The audio format's block size " + std::to_string(f.nBlockAlign) +
                                " and byte rate " + std::to_string(f.nAvgBytesPerSec) +
                                " do not match its samples: they must be " +
                                std::to_string(block) + " and " +
                                std::to_string(f.nSamplesPerSec * block) + "."};
    return std::nullopt;
}

namespace {

// Tries a whole rate, then the 1000/1001 family, each accepted only if its period rounds back to
// `period`. 66667 gives 15/1; 33367 fails 30/1 (33333) but matches 30000/1001. The period must not
// be 0.
AVRational RateOfPeriod(DWORD period) {
    const auto roundsToPeriod = [period](double exactUs) { return std::llround(exactUs) == period; };
    const std::int64_t whole = std::llround(1e6 / period);
    // Periods above two seconds round to 0 frames a second, which must not become a divisor.
    if (whole >= 1 && roundsToPeriod(1e6 / double(whole))) return {int(whole), 1};
    const std::int64_t ntsc = std::llround(1'001'000.0 / period); // n * 1000/1001 frames a second
    AVRational rate{1'000'000, static_cast<int>(period)};
    if (ntsc >= 1 && roundsToPeriod(1'001'000.0 / double(ntsc)))
        rate = {int(ntsc * 1000), 1001};
    // Both terms are held to 1000000, so a period above one second that does not reduce far enough
    // gets the nearest fraction instead.
    av_reduce(&rate.num, &rate.den, rate.num, rate.den, 1'000'000);
    return rate;
}

} // namespace

// 0 is replaced before the clamp, which would make it 1 ms. The rate is computed from micros_, so
// that member must stay declared first.
FramePeriod::FramePeriod(DWORD requestedUs)
    : micros_(requestedUs == 0 ? kDefaultFramePeriodUs
                               : std::clamp(requestedUs, kMinFramePeriodUs, kMaxFramePeriodUs)),
      rate_(RateOfPeriod(micros_)) {}

std::int64_t SlotsToMicros(std::int64_t slots, AVRational rate) {
    return av_rescale(slots, std::int64_t(rate.den) * 1'000'000, rate.num);
}

// Callers should convert the total rather than add up single slots: at 30000/1001 and 44100 Hz one
// slot rounds to 1471 samples, but 30 slots are 44144, not 44130.
std::int64_t SlotsToSamples(std::int64_t slots, AVRational rate, std::int64_t samplesPerSecond) {
    return av_rescale(slots, std::int64_t(rate.den) * samplesPerSecond, rate.num);
}

// Periods outside the capture's bounds pass here, as FramePeriod clamps them later.
bool SetupAccepted(const CAPTUREPARMS& setup) {
    return setup.dwRequestMicroSecPerFrame != 0 && setup.wPercentDropForError <= 100 &&
           setup.wNumAudioRequested <= 10;
}

// At 66667 µs, a frame taken at 1.0 s and arriving at 1.1 s gets slot 15 by its source; arriving
// at 1.4 s, it is moved up to 17.
std::int64_t FrameSlot(std::int64_t takenUs, std::int64_t arrivedUs, double periodUs) {
    const double period = periodUs;
    const std::int64_t bySource = std::llround(double(takenUs) / period);
    const std::int64_t byArrival = std::llround(double(arrivedUs - kMaxHandOverLateUs) / period);
    return std::max(bySource, byArrival);
}

std::int64_t SourceFramesPerSlot(AVRational sourceRate, AVRational captureRate) {
    if (sourceRate.num <= 0 || sourceRate.den <= 0 || captureRate.num <= 0 || captureRate.den <= 0)
        return 0;
    // Periods in µs: the source's 1e6 * s.den / s.num, the capture's 1e6 * c.den / c.num. With
    // both over s.num * c.num, k source periods are within 1 µs of the capture's when
    // |k * 1e6 * s.den * c.num - 1e6 * c.den * s.num| < s.num * c.num, exactly in 128 bits.
    using Wide = __int128;
    const Wide source = Wide(1'000'000) * sourceRate.den * captureRate.num;
    const Wide capture = Wide(1'000'000) * captureRate.den * sourceRate.num;
    const Wide grain = Wide(sourceRate.num) * captureRate.num;
    // The nearest whole number of source periods. For 30 fps and 66666 µs (500000/33333) k is 2,
    // and `off` is 10000000 against a grain of 15000000, two thirds of a µs, so 2 is returned.
    const Wide k = (capture + source / 2) / source;
    if (k < 1) return 0;
    const Wide off = k * source - capture;
    return (off < 0 ? -off : off) < grain ? std::int64_t(k) : 0;
}

std::optional<std::int64_t> CountedSlot(std::int64_t sinceFirst, std::int64_t framesPerSlot) {
    // The test for 0 must precede the remainder. With 2 frames a slot, counts 0, 2 and 6 give
    // slots 0, 1 and 3.
    if (framesPerSlot < 1 || sinceFirst % framesPerSlot != 0) return std::nullopt;
    return sinceFirst / framesPerSlot;
}

std::optional<CaptureError> CheckPaletteColours(LPARAM colours) {
    if (colours >= 1 && colours <= kMaxPaletteColours) return std::nullopt;
    return CaptureError{IDS_CAP_NO_PALETTE_WARN,
                        "No palette was built: a palette has 1 to " +
                            std::to_string(kMaxPaletteColours) + " colours, not " +
                            std::to_string(colours) + "."};
}

std::optional<CaptureError> CheckPaletteFrames(WPARAM frames) {
    // WPARAM is unsigned, so a negative count arrives as a huge one and fails the upper bound.
    if (frames >= 1 && frames <= kMaxPaletteFrames) return std::nullopt;
    return CaptureError{IDS_CAP_NO_PALETTE_WARN,
                        "No palette was built: it is sampled from 1 to " +
                            std::to_string(kMaxPaletteFrames) + " frames, not " +
                            std::to_string(frames) + "."};
}

std::optional<CaptureError> CheckVideoHeader(const BITMAPINFOHEADER& h, int& width,
                                             int& height) {
    // Widened first: the height of rows stored top down is negative, and INT_MIN has no
    // positive counterpart.
    const std::int64_t w = h.biWidth;
    const std::int64_t rows = h.biHeight < 0 ? -std::int64_t(h.biHeight) : h.biHeight;
    if (h.biPlanes == 1 && w >= kMinFrameWidth && w <= kMaxFrameWidth && rows >= kMinFrameHeight &&
        rows <= kMaxFrameHeight) {
        // Written only on success; a refused header leaves the caller's size as it was.
        width = int(w);
        height = int(rows);
        return std::nullopt;
    }
    return CaptureError{IDS_CAP_VIDEO_OPEN_ERROR,
                        "The video format " + std::to_string(h.biWidth) + " x " +
                            std::to_string(h.biHeight) + " in " + std::to_string(h.biPlanes) +
                            " plane(s) cannot be taken: frames of " +
                            std::to_string(kMinFrameWidth) + " to " +
                            std::to_string(kMaxFrameWidth) + " by " +
                            std::to_string(kMinFrameHeight) + " to " +
                            std::to_string(kMaxFrameHeight) + " pixels in one plane can."};
}

} // namespace glimra::vfw
