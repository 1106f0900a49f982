#include "configurator/link/avr_limits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace tarn::link;

namespace {

struct LimitCase {
    qint32 cnf11;
    qint32 reg12;
    double band;
    double low;
    double high;
};

class AvrLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(AvrLimits, FollowFromSensingVoltageAndBand)
{
    const LimitCase& c = GetParam();
    UnitSettings s;
    s.CnfValues[10] = c.cnf11;
    s.RegValues[11] = c.reg12;
    const double band = ApplyAvrLimitRule(s);
    EXPECT_NEAR(band, c.band, 1e-9 * std::max(1.0, c.band)) << c.cnf11 << " x " << c.reg12;
    EXPECT_NEAR(s.SetValues[2], c.low, 1e-9) << c.cnf11 << " x " << c.reg12;
    EXPECT_NEAR(s.SetValues[3], c.high, 1e-9) << c.cnf11 << " x " << c.reg12;
}

INSTANTIATE_TEST_SUITE_P(Table, AvrLimits, ::testing::Values(
    LimitCase{1200, 1100, 1320, 106.8, 133.2},
    LimitCase{1200, 1000, 1200, 108, 132},
    LimitCase{1200, 150, 180, 118.2, 121.8},
    LimitCase{800, 1100, 880, 85, 88.8},          // low end raised
    LimitCase{6000, 1100, 6600, 534, 660},        // high end lowered
    // Both ends out: each is clamped on its own.
    LimitCase{950, 100000, 95000, 85, 660},
    // The product does not fit 32 bits: it must not wrap into a negative band.
    LimitCase{6000, 400000, 2400000, 85, 660},
    LimitCase{1000, 2147484, 2147484, 85, 660}
));

TEST(AvrLimits, AKnownBandIsUsedAsGiven)
{
    UnitSettings s;
    s.CnfValues[10] = 1200;
    s.RegValues[11] = 1;
    ApplyAvrLimits(s, 1200);
    EXPECT_DOUBLE_EQ(s.SetValues[2], 108);
    EXPECT_DOUBLE_EQ(s.SetValues[3], 132);
}

} // namespace
