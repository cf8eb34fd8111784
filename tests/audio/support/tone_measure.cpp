/*
 * Measures level and pitch directly on the samples, without a spectrum. Both results are taken
 * around the mean, and ToneFrequency derives its threshold from Rms, so it adapts to quiet and
 * loud recordings alike.
 */
#include "audio/support/tone_measure.h"

#include <cmath>
#include <cstddef>
#include <numeric>

namespace glimra::audio_testing {

namespace {

double Mean(const std::vector<double>& samples) {
    return samples.empty()
               ? 0
               : std::accumulate(samples.begin(), samples.end(), 0.0) / double(samples.size());
}

} // namespace

double Rms(const std::vector<double>& samples) {
    if (samples.empty()) return 0;
    const double mean = Mean(samples);
    double sum = 0;
    for (double v : samples)
        sum += (v - mean) * (v - mean);
    return std::sqrt(sum / double(samples.size()));
}

double ToneFrequency(const std::vector<double>& samples, int rate) {
    const double mean = Mean(samples);
    // A sine's peak is its RMS times the root of 2: a peak of 0.8 gives a band of 0.2.
    const double band = Rms(samples) * std::sqrt(2.0) / 4;
    if (band <= 0 || rate <= 0) return 0;
    bool low = false;
    std::ptrdiff_t first = -1, last = -1;
    long crossings = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double v = samples[i] - mean;
        if (v < -band) {
            low = true;
        } else if (v > band && low) {
            low = false;
            if (first < 0) first = std::ptrdiff_t(i);
            last = std::ptrdiff_t(i);
            ++crossings;
        }
    }
    if (crossings < 2 || last <= first) return 0;
    // Crossings at 100, 200 and 300 enclose two periods: 2 * 48000 / 200 = 480 Hz.
    return double(crossings - 1) * rate / double(last - first);
}

} // namespace glimra::audio_testing
