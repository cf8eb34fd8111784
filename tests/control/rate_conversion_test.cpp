// Frame rates to periods: nearest integer, halves to the even neighbour.
#include "control/rate_conversion.h"

#include <gtest/gtest.h>

namespace {

// Checks RatePeriod for one rate against two units, the preview period in milliseconds and the
// capture period in microseconds.
struct RateCase {
    std::int32_t rate;
    std::int32_t previewMs;
    std::int32_t captureUs;
};

void PrintTo(const RateCase& c, std::ostream* os) {
    *os << "rate " << c.rate;
}

class RateConversion : public ::testing::TestWithParam<RateCase> {};

TEST_P(RateConversion, GivesBothPeriods) {
    const RateCase& c = GetParam();
    EXPECT_EQ(RatePeriod(MillisecondsPerSecond, c.rate), c.previewMs);
    EXPECT_EQ(RatePeriod(MicrosecondsPerSecond, c.rate), c.captureUs);
}

// Ties show the rounding: 1000 / 16 = 62.5 gives 62, 1000 / 80 = 12.5 gives 12 and 1000000 / 128 =
// 7812.5 gives 7812. Very high rates round to a period of 0, as 1000 / 2000 = 0.5 does.
INSTANTIATE_TEST_SUITE_P(Table, RateConversion,
                         ::testing::Values(RateCase{1, 1000, 1000000}, RateCase{15, 67, 66667},
                                           RateCase{16, 62, 62500}, RateCase{25, 40, 40000},
                                           RateCase{30, 33, 33333}, RateCase{80, 12, 12500},
                                           RateCase{99, 10, 10101}, RateCase{128, 8, 7812},
                                           RateCase{2000, 0, 500}, RateCase{2000000, 0, 0},
                                           RateCase{2147483647, 0, 0}));

} // namespace
