#include "gamesim/stats/distributions.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace gamesim::stats {
namespace {

// Expected values from mpmath at 40 digits: Student's t through the regularised incomplete
// beta function (mp.betainc), its quantiles by mp.findroot on that; the normal from mp.erfinv
// and mp.ncdf. (SciPy 1.10's stats.t.ppf is off by up to 2e-11 at few degrees of freedom.)
TEST(Distributions, StudentTQuantilesMatchAnIndependentLibrary) {
    struct Case {
        size_t df;
        double expected;  // the 97.5 % quantile
    };
    const Case cases[] = {{1, 12.706204736174705}, {2, 4.302652729749464}, {4, 2.7764451051977943},
                          {30, 2.042272456301238}, {1000, 1.9623390808264085}};
    for (const Case& c : cases) EXPECT_NEAR(TQuantile(c.df), c.expected, 1e-12 * c.expected) << "df " << c.df;
    EXPECT_NEAR(StudentTQuantile(12, 0.8), 0.8726092915881379, 1e-14);  // the 80 % quantile at 12
}

TEST(Distributions, TailsAndTheNormalMatchAnIndependentLibrary) {
    EXPECT_NEAR(StudentTCdf(7, -1.5), 0.08864924349498501, 1e-15);        // P(T7 <= -1.5)
    EXPECT_NEAR(StudentTTwoSidedP(3, 4.2), 0.024632078176939253, 1e-15);  // P(|T3| >= 4.2)
    EXPECT_DOUBLE_EQ(StudentTTwoSidedP(3, -4.2), StudentTTwoSidedP(3, 4.2));
    EXPECT_NEAR(NormalQuantile(0.975), 1.9599639845400543, 1e-15);
    EXPECT_NEAR(NormalCdf(1.0), 0.8413447460685429, 1e-15);
    // The far tail keeps its digits rather than rounding to 0: P(|T500| >= 40).
    EXPECT_NEAR(StudentTTwoSidedP(500, 40.0) / 6.29064291825824e-158, 1.0, 1e-9);
}

TEST(Distributions, ArgumentsOutsideTheDomainGiveNaNNotAnException) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(std::isnan(TQuantile(0)));
    EXPECT_TRUE(std::isnan(StudentTQuantile(5, 0.0)));
    EXPECT_TRUE(std::isnan(StudentTQuantile(5, 1.0)));
    EXPECT_TRUE(std::isnan(StudentTCdf(-1, 0.5)));
    EXPECT_TRUE(std::isnan(NormalQuantile(1.5)));
    EXPECT_TRUE(std::isnan(StudentTTwoSidedP(4, std::nan(""))));
    EXPECT_EQ(StudentTTwoSidedP(4, inf), 0.0);
    EXPECT_EQ(StudentTCdf(4, -inf), 0.0);
    EXPECT_EQ(NormalCdf(inf), 1.0);
}

}  // namespace
}  // namespace gamesim::stats
