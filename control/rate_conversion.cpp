#include "rate_conversion.h"

#include <cmath>

std::int32_t RatePeriod(float perSecond, std::int32_t rate) {
    // nearbyint honours the default rounding mode, which takes halves to the even neighbour.
    double quotient = static_cast<double>(perSecond) / static_cast<double>(rate);
    return static_cast<std::int32_t>(std::nearbyint(quotient));
}
