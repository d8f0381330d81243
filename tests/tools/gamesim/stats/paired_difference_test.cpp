#include "gamesim/stats/paired_difference.h"

#include <vector>

#include <gtest/gtest.h>

namespace gamesim::stats {
namespace {

constexpr double kTight = 1e-12;

TEST(PairedDifference, PerInstallMetricIsTheMeanOfDeviceDifferences) {
    const std::vector<double> control = {1.20, 0.00, 3.50, 0.80, 2.10};
    const std::vector<double> variant = {1.50, 0.20, 3.40, 1.30, 2.60};
    const auto d = ComparePairedMeans(control, variant);
    ASSERT_TRUE(d && d->interval && d->relativeInterval && d->p && d->pairedSd);
    // NumPy on the differences y − x: mean ± t sd / √5 and p = P(|T4| ≥ mean / (sd / √5)),
    // t the 97.5 % quantile at 4 df and the tail from mpmath (see the distributions' test).
    EXPECT_EQ(d->devices, 5u);
    EXPECT_NEAR(d->difference, 0.28, kTight);
    EXPECT_NEAR(d->interval->low, -0.02917184224148267, kTight);
    EXPECT_NEAR(d->interval->high, 0.5891718422414827, kTight);
    EXPECT_NEAR(*d->p, 0.06574284815086914, kTight);
    EXPECT_NEAR(*d->pairedSd, 0.24899799195977468, kTight);
    // The ratio of means R = ȳ / x̄ from np.cov(x, y):
    //   var R = (s_y² − 2 R s_xy + R² s_x²) / (n x̄²), R − 1 ± t √var.
    EXPECT_NEAR(*d->relative, 0.18421052631578938, kTight);
    EXPECT_NEAR(d->relativeInterval->low, -0.16667414141749776, kTight);
    EXPECT_NEAR(d->relativeInterval->high, 0.5350951940490765, kTight);
    EXPECT_EQ(d->caveat, Caveat::None);
}

TEST(PairedDifference, RatioOfSumsCarriesTheCovarianceOfTheArms) {
    // Revenue and sessions per device, the same six devices under both variants.
    const std::vector<RatioTotals> control = {{0.90, 3}, {0.10, 1}, {2.40, 5}, {0.00, 2}, {1.10, 4}, {0.60, 2}};
    const std::vector<RatioTotals> variant = {{1.00, 3}, {0.30, 2}, {2.90, 5}, {0.20, 2}, {1.00, 3}, {0.80, 2}};
    const auto d = ComparePairedRatios(control, variant);
    ASSERT_TRUE(d && d->interval && d->relativeInterval && d->p && d->pairedSd);
    // Worked in NumPy from the 4×4 sample covariance S of (a, b, c, e) = (control revenue,
    // sessions, variant revenue, sessions), rA = Σa / Σb, rB = Σc / Σe:
    //   var rA = (S_aa − 2 rA S_ab + rA² S_bb) / (n b̄²), var rB likewise,
    //   cov    = (S_ac − rB S_ae − rA S_bc + rA rB S_be) / (n b̄ ē),
    //   D = rB − rA, var D = var rA + var rB − 2 cov, p = P(|T5| ≥ |D| / √var D);
    //   g = rB / rA, var g = (var rB − 2 g cov + g² var rA) / rA².
    EXPECT_NEAR(d->control, 0.3, kTight);
    EXPECT_NEAR(d->variant, 0.3647058823529412, kTight);
    EXPECT_NEAR(d->difference, 0.06470588235294122, kTight);
    EXPECT_NEAR(d->interval->low, 0.011640684479522177, kTight);
    EXPECT_NEAR(d->interval->high, 0.11777108022636026, kTight);
    EXPECT_NEAR(*d->p, 0.025826596274437983, kTight);
    EXPECT_NEAR(*d->pairedSd, 0.05056546190739113, kTight);
    EXPECT_NEAR(*d->relative, 0.21568627450980404, kTight);
    EXPECT_NEAR(d->relativeInterval->low, 0.050408073804438486, kTight);
    EXPECT_NEAR(d->relativeInterval->high, 0.38096447521516963, kTight);
}

TEST(PairedDifference, OneDeviceGivesTheDifferenceButNoIntervalAndNoP) {
    const auto d = ComparePairedMeans(std::vector<double>{1.0}, std::vector<double>{2.5});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->difference, 1.5);
    EXPECT_EQ(d->relative, 1.5);
    EXPECT_FALSE(d->interval);
    EXPECT_FALSE(d->relativeInterval);
    EXPECT_FALSE(d->p);
    EXPECT_FALSE(d->pairedSd);
    EXPECT_EQ(d->caveat, Caveat::OneDevice);
}

TEST(PairedDifference, NoVarianceHasNoPAndSaysSo) {
    struct Case {
        const char* what;
        std::vector<RatioTotals> control, variant;
        double difference;
    };
    const Case cases[] = {
        {"nothing happens in either arm", {{0, 1}, {0, 1}, {0, 1}}, {{0, 1}, {0, 1}, {0, 1}}, 0.0},
        // 0.1 added to values with no exact binary form: the differences agree to rounding only.
        {"every device gains the same", {{0.1, 1}, {0.7, 1}, {1.3, 1}, {2.9, 1}},
         {{0.1 + 0.1, 1}, {0.7 + 0.1, 1}, {1.3 + 0.1, 1}, {2.9 + 0.1, 1}}, 0.1},
        {"every device earns the same per session", {{0.07 * 3, 3}, {0.07 * 11, 11}, {0.07 * 2, 2}},
         {{0.09 * 4, 4}, {0.09 * 10, 10}, {0.09 * 2, 2}}, 0.02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto d = ComparePairedRatios(c.control, c.variant);
        ASSERT_TRUE(d && d->interval);
        EXPECT_FALSE(d->p);
        EXPECT_EQ(d->caveat, Caveat::NoVariance);
        EXPECT_EQ(Describe(d->caveat), "no variance: every device the same");
        EXPECT_NEAR(d->difference, c.difference, 1e-15);
        EXPECT_EQ(d->interval->low, d->difference);
        EXPECT_EQ(d->interval->high, d->difference);
        EXPECT_EQ(d->pairedSd, 0.0);
    }
}

TEST(PairedDifference, ASpreadFarAboveRoundingKeepsItsP) {
    // Differences of one part in a million of the values: small, but real.
    const std::vector<double> control = {1.0, 2.0, 3.0, 4.0};
    const std::vector<double> variant = {1.000001, 2.000003, 3.000001, 4.000003};
    const auto d = ComparePairedMeans(control, variant);
    ASSERT_TRUE(d && d->p);
    EXPECT_EQ(d->caveat, Caveat::None);
    EXPECT_LT(*d->p, 0.05);
}

TEST(PairedDifference, NoControlMeansNoRelativeAndNoDenominatorNoEstimate) {
    const auto fromZero = ComparePairedMeans(std::vector<double>{0, 0, 0}, std::vector<double>{0.1, 0.3, 0.2});
    ASSERT_TRUE(fromZero && fromZero->p);
    EXPECT_FALSE(fromZero->relative);
    EXPECT_FALSE(fromZero->relativeInterval);

    const std::vector<RatioTotals> played = {{1, 2}, {1, 3}};
    const std::vector<RatioTotals> neverPlayed = {{0, 0}, {0, 0}};
    EXPECT_FALSE(ComparePairedRatios(played, neverPlayed));
    EXPECT_FALSE(ComparePairedRatios(neverPlayed, played));
    EXPECT_FALSE(ComparePairedMeans(std::vector<double>{}, std::vector<double>{}));
    EXPECT_FALSE(ComparePairedMeans(std::vector<double>{1, 2}, std::vector<double>{1})) << "unpaired lengths";
}

}  // namespace
}  // namespace gamesim::stats
