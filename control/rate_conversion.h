// Frame rates to frame periods.
#pragma once

#include <cstdint>

constexpr float MicrosecondsPerSecond = 1000000.0f;
constexpr float MillisecondsPerSecond = 1000.0f;

// `perSecond` divided by `rate`, rounded to nearest with halves to even. `rate` must be >= 1.
std::int32_t RatePeriod(float perSecond, std::int32_t rate);
