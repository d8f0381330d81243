#include "gamesim/stats/paired_bootstrap.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "gamesim/stats/paired_difference.h"

namespace gamesim::stats {
namespace {

// A study's worth of devices as a free-to-play title sees them: sessions per device skewed
// by how keen the player is, ad revenue per session skewed by country and device, and a few
// payers whose purchases dwarf the ads. The variant earns 8 % more per session, loses a
// session on 15 % of devices, and 10 % of its payers do not buy. Both arms share each
// device's draws, as a paired study's do.
struct Study {
    std::vector<double> controlRevenue, variantRevenue;
    std::vector<RatioTotals> controlPerSession, variantPerSession;
};

Study RealisticStudy(size_t devices) {
    std::mt19937_64 engine(20240527);
    std::lognormal_distribution<double> keenness(0.0, 0.6), rate(-3.0, 0.8), purchase(0.5, 1.0);
    std::gamma_distribution<double> noise(4.0, 0.25);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    Study s;
    for (size_t i = 0; i < devices; ++i) {
        const double sessions = 1 + std::poisson_distribution<int>(4 * keenness(engine))(engine);
        const double variantSessions = std::max(1.0, sessions - (uniform(engine) < 0.15 ? 1 : 0));
        const double perSession = rate(engine);
        double control = sessions * perSession * noise(engine);
        double variant = variantSessions * perSession * 1.08 * noise(engine);
        if (uniform(engine) < 0.03) {
            const double bought = purchase(engine);
            control += bought;
            if (uniform(engine) < 0.9) variant += bought;
        }
        s.controlRevenue.push_back(control);
        s.variantRevenue.push_back(variant);
        s.controlPerSession.push_back({control, sessions});
        s.variantPerSession.push_back({variant, variantSessions});
    }
    return s;
}

// Each bound of the bootstrap's percentile interval within a tenth of the delta interval's
// half-width of the delta's bound. On this sample they agree to 5 % (the bootstrap's upper
// bound sits a little lower, from the skew of revenue); 4000 resamples put about 2 % of Monte
// Carlo error on a bound; an interval that dropped the covariance of the arms would be 1.7
// times as wide.
constexpr double kTolerance = 0.10;

void ExpectAgreement(const PairedDifference& delta, const Interval& bootstrap) {
    ASSERT_TRUE(delta.relativeInterval);
    const double half = (delta.relativeInterval->high - delta.relativeInterval->low) / 2;
    EXPECT_NEAR(bootstrap.low, delta.relativeInterval->low, kTolerance * half);
    EXPECT_NEAR(bootstrap.high, delta.relativeInterval->high, kTolerance * half);
}

TEST(PairedBootstrap, AgreesWithTheDeltaMethodsRelativeInterval) {
    const Study study = RealisticStudy(2000);
    {
        SCOPED_TRACE("revenue per install");
        const auto delta = ComparePairedMeans(study.controlRevenue, study.variantRevenue);
        const auto bootstrap = BootstrapRelativeInterval(study.controlRevenue, study.variantRevenue);
        ASSERT_TRUE(delta && bootstrap);
        ExpectAgreement(*delta, *bootstrap);
    }
    {
        SCOPED_TRACE("revenue per session");
        const auto delta = ComparePairedRatios(study.controlPerSession, study.variantPerSession);
        const auto bootstrap = BootstrapRelativeInterval(study.controlPerSession, study.variantPerSession);
        ASSERT_TRUE(delta && bootstrap);
        ExpectAgreement(*delta, *bootstrap);
    }
}

TEST(PairedBootstrap, TheSeedFixesTheInterval) {
    const Study study = RealisticStudy(200);
    const BootstrapSettings settings{.resamples = 500, .seed = 9};
    const auto first = BootstrapRelativeInterval(study.controlRevenue, study.variantRevenue, settings);
    const auto again = BootstrapRelativeInterval(study.controlRevenue, study.variantRevenue, settings);
    ASSERT_TRUE(first && again);
    EXPECT_EQ(first->low, again->low);
    EXPECT_EQ(first->high, again->high);
    EXPECT_FALSE(BootstrapRelativeInterval(std::vector<double>{0, 0}, std::vector<double>{1, 2})) << "no control to divide by";
}

}  // namespace
}  // namespace gamesim::stats
