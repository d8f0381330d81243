#include "gamesim/stats/power.h"

#include <vector>

#include <gtest/gtest.h>

namespace gamesim::stats {
namespace {

// The closed form, its t quantiles from mpmath (see the distributions' test):
//   mde(sd, n, m) = (t[1 − 0.05 / (2 m), n − 1] + t[0.8, n − 1]) sd / √n,
// and the devices needed found by walking n up from 2 until mde(sd, n, m) ≤ the target (by
// bisection for the largest).
TEST(Power, MinimumDetectableDifferenceIsTheClosedForm) {
    struct Case {
        double sd;
        size_t devices, comparisons;
        double expected;
    };
    const Case cases[] = {{0.8, 50, 4, 0.38944930513673814}, {0.8, 50, 1, 0.3234129511099307}, {2.0, 3, 1, 6.193020294892251}};
    for (const Case& c : cases) {
        const auto mde = MinimumDetectableDifference(c.sd, c.devices, {.comparisons = c.comparisons});
        ASSERT_TRUE(mde);
        EXPECT_NEAR(*mde, c.expected, 1e-12 * c.expected) << c.devices << " devices, " << c.comparisons << " comparisons";
    }
}

TEST(Power, DevicesNeededIsTheSmallestStudyThatReachesTheTarget) {
    struct Case {
        double sd, target;
        size_t comparisons;
        std::uint64_t expected;
    };
    const Case cases[] = {{0.8, 0.1, 4, 717}, {0.8, 0.1, 1, 505}, {2.0, 3.0, 1, 6}, {1.0, 0.001, 1, 7848882}, {0.8, -0.1, 4, 717}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const PowerSettings settings{.comparisons = c.comparisons};
        const auto n = DevicesNeeded(c.sd, c.target, settings);
        ASSERT_TRUE(n);
        EXPECT_EQ(*n, c.expected);
    }
    // 717 is the first: mde(0.8, 717, 4) = 0.099972 and mde(0.8, 716, 4) = 0.100042.
    EXPECT_LE(*MinimumDetectableDifference(0.8, 717, {.comparisons = 4}), 0.1);
    EXPECT_GT(*MinimumDetectableDifference(0.8, 716, {.comparisons = 4}), 0.1);
}

TEST(Power, NoSpreadOrNoStudyGivesNoFigure) {
    EXPECT_FALSE(MinimumDetectableDifference(0.0, 100));
    EXPECT_FALSE(MinimumDetectableDifference(1.0, 1));
    EXPECT_FALSE(MinimumDetectableDifference(1.0, 100, {.comparisons = 0}));
    EXPECT_FALSE(DevicesNeeded(0.0, 0.1));
    EXPECT_FALSE(DevicesNeeded(1.0, 0.0));
    EXPECT_FALSE(DevicesNeeded(1.0, 0.1, {.power = 1.0}));
}

TEST(Power, OfAPairedMetricTakesTheTargetRelativeToTheControl) {
    PairedDifference revenue;
    revenue.devices = 50;
    revenue.control = 2.5;
    revenue.pairedSd = 0.8;
    // A 4 % target of a control mean of 2.5 is the 0.1 above.
    const Power power = PowerOf(revenue, 0.04, {.comparisons = 4});
    ASSERT_TRUE(power.mde && power.mdeRelative && power.devicesNeeded);
    EXPECT_NEAR(*power.mde, 0.38944930513673814, 1e-12);
    EXPECT_NEAR(*power.mdeRelative, 0.38944930513673814 / 2.5, 1e-12);
    EXPECT_EQ(*power.devicesNeeded, 717u);

    EXPECT_FALSE(PowerOf(revenue, std::nullopt).devicesNeeded);
    PairedDifference oneDevice;
    oneDevice.devices = 1;
    oneDevice.control = 2.5;
    const Power none = PowerOf(oneDevice, 0.04);
    EXPECT_FALSE(none.mde || none.mdeRelative || none.devicesNeeded);
    revenue.control = 0.0;
    EXPECT_FALSE(PowerOf(revenue, 0.04).devicesNeeded) << "no control mean to take 4 % of";
}

}  // namespace
}  // namespace gamesim::stats
