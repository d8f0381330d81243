#include "gamesim/stats/variant_estimate.h"

#include <vector>

#include <gtest/gtest.h>

namespace gamesim::stats {
namespace {

TEST(VariantEstimate, MeanIntervalIsStudentsTOnDevicesLessOne) {
    const std::vector<double> revenue = {1.20, 0.00, 3.50, 0.80, 2.10};
    const auto e = EstimateMean(revenue);
    ASSERT_TRUE(e && e->interval);
    // NumPy: x.mean() ± t sem(x), t the 97.5 % quantile at 4 df from mpmath (see the
    // distributions' test).
    EXPECT_EQ(e->devices, 5u);
    EXPECT_NEAR(e->estimate, 1.52, 1e-12);
    EXPECT_NEAR(e->interval->low, -0.14447826165748956, 1e-12);
    EXPECT_NEAR(e->interval->high, 3.18447826165749, 1e-12);
    EXPECT_EQ(e->caveat, Caveat::None);
}

TEST(VariantEstimate, RatioOfSumsIntervalCountsEachDevicesSessionsTogether) {
    // Revenue and sessions per device.
    const std::vector<RatioTotals> devices = {{0.90, 3}, {0.10, 1}, {2.40, 5}, {0.00, 2}, {1.10, 4}, {0.60, 2}};
    const auto e = EstimateRatio(devices);
    ASSERT_TRUE(e && e->interval);
    // Worked in NumPy from the covariance form, r = Σa / Σb,
    //   var r = (s_a² − 2 r s_ab + r² s_b²) / (n b̄²), r ± t √var, t at 5 df.
    EXPECT_NEAR(e->estimate, 0.3, 1e-12);
    EXPECT_NEAR(e->interval->low, 0.11704130606375329, 1e-12);
    EXPECT_NEAR(e->interval->high, 0.4829586939362467, 1e-12);
}

TEST(VariantEstimate, OneDeviceHasNoIntervalAndNoDevicesNoEstimate) {
    const std::vector<double> one = {3.0};
    const auto mean = EstimateMean(one);
    ASSERT_TRUE(mean);
    EXPECT_EQ(mean->estimate, 3.0);
    EXPECT_FALSE(mean->interval);
    EXPECT_FALSE(mean->standardError);
    EXPECT_EQ(mean->caveat, Caveat::OneDevice);
    EXPECT_EQ(Describe(mean->caveat), "one device");

    const std::vector<RatioTotals> oneRatio = {{2.0, 4.0}};
    const auto ratio = EstimateRatio(oneRatio);
    ASSERT_TRUE(ratio);
    EXPECT_EQ(ratio->estimate, 0.5);
    EXPECT_FALSE(ratio->interval);

    EXPECT_FALSE(EstimateMean(std::vector<double>{}));
    EXPECT_FALSE(EstimateRatio(std::vector<RatioTotals>{}));
    EXPECT_FALSE(EstimateRatio(std::vector<RatioTotals>{{1.0, 0.0}, {2.0, 0.0}})) << "no denominator, no ratio";
}

TEST(VariantEstimate, EveryDeviceTheSameIsSaidAndTheIntervalIsThePoint) {
    // 0.1 has no exact binary form, so the mean of these differs from each by rounding.
    const std::vector<double> same = {0.1, 0.1, 0.1};
    const auto mean = EstimateMean(same);
    ASSERT_TRUE(mean && mean->interval);
    EXPECT_EQ(mean->caveat, Caveat::NoVariance);
    EXPECT_EQ(*mean->standardError, 0.0);
    EXPECT_EQ(mean->interval->low, mean->estimate);
    EXPECT_EQ(mean->interval->high, mean->estimate);

    // Every device earns 0.07 a session, over any number of sessions.
    const std::vector<RatioTotals> sameRate = {{0.07 * 3, 3}, {0.07 * 11, 11}, {0.07 * 1, 1}};
    const auto ratio = EstimateRatio(sameRate);
    ASSERT_TRUE(ratio);
    EXPECT_EQ(ratio->caveat, Caveat::NoVariance);
    EXPECT_NEAR(ratio->estimate, 0.07, 1e-15);
}

}  // namespace
}  // namespace gamesim::stats
