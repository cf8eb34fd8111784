// What a recorded tone measures: its level and its pitch.
#pragma once

#include <vector>

namespace glimra::audio_testing {

// Root mean square, with the mean removed (8-bit silence sits off zero by a step).
double Rms(const std::vector<double>& samples);
// The tone's frequency from its rising crossings through the middle, counted with a
// hysteresis of a quarter of the level so that quantisation does not add crossings; 0 when
// fewer than two crossings are found.
double ToneFrequency(const std::vector<double>& samples, int rate);

} // namespace glimra::audio_testing
