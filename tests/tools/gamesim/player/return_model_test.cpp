// Coming back between app starts: the chance, the ad load it reads, and its draw.
#include <gtest/gtest.h>

#include <cmath>

#include "gamesim/player/return_model.h"

using gamesim::AdLoadHistory;
using gamesim::DrawReturn;
using gamesim::ReturnProbability;

namespace {

sim::PlayerSettings Returning(double base, double elasticity, double reference) {
    sim::PlayerSettings p;
    p.returning.base = base;
    p.returning.adLoadElasticity = elasticity;
    p.returning.referenceAdsPerHour = reference;
    return p;
}

}  // namespace

TEST(ReturnModel, TheChanceFallsByTheElasticityPerAdAboveTheReferenceAndStopsAtOne) {
    struct Case {
        double base, elasticity, reference, adsPerHour, expected;
    };
    const Case cases[] = {
        {0.55, 0.02, 20, 20, 0.55},                       // at the reference: the base
        {0.55, 0.02, 20, 21, 0.55 * std::exp(-0.02)},     // one ad an hour more: about 2 % less
        {0.55, 0.02, 20, 0, 0.55 * std::exp(0.4)},        // no ads: more than the base
        {0.9, 0.5, 20, 0, 1.0},                           // never above one
        {0.4, 0.0, 20, 300, 0.4},                         // no elasticity: the ads change nothing
        {0.0, 0.02, 20, 0, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ReturnProbability(Returning(c.base, c.elasticity, c.reference), c.adsPerHour), c.expected, 1e-12)
            << c.base << " " << c.elasticity << " " << c.adsPerHour;
    }
}

TEST(ReturnModel, TheAdLoadWeighsRecentAppStartsMoreAndShortOnesByTheirPlayTime) {
    AdLoadHistory none;
    EXPECT_EQ(none.WeightedForcedAdsPerHour(), 0.0);

    // A half-life of one app start: the older start weighs half.
    AdLoadHistory history(1.0);
    history.Add(10, 3600.0);  // 10 an hour
    history.Add(30, 3600.0);  // then 30 an hour
    EXPECT_NEAR(history.WeightedForcedAdsPerHour(), (0.5 * 10 + 30) / (0.5 + 1.0), 1e-12);

    // One ad in a short start is not one ad a minute over a long one.
    AdLoadHistory mixed(1e9);
    mixed.Add(1, 60.0);
    mixed.Add(60, 3540.0);
    EXPECT_NEAR(mixed.WeightedForcedAdsPerHour(), 61.0, 1e-6);

    // A half-life of 0 remembers the latest start only.
    AdLoadHistory latest(0.0);
    latest.Add(50, 3600.0);
    latest.Add(5, 1800.0);
    EXPECT_NEAR(latest.WeightedForcedAdsPerHour(), 10.0, 1e-12);

    // The settings' own half-life, by default.
    sim::PlayerSettings p;
    p.returning.halfLifeSessions = 1.0;
    AdLoadHistory fromSettings(p);
    fromSettings.Add(10, 3600.0);
    fromSettings.Add(30, 3600.0);
    EXPECT_NEAR(fromSettings.WeightedForcedAdsPerHour(), history.WeightedForcedAdsPerHour(), 1e-12);
}

TEST(ReturnModel, TheDrawIsTheAppStartsOwnAndComesOutAtTheChance) {
    const sim::PlayerSettings p = Returning(0.3, 0.02, 20);
    int returned = 0;
    constexpr int kStarts = 20000;
    for (uint64_t seed = 1; seed <= kStarts; ++seed) {
        const bool back = DrawReturn(p, seed, 20.0);
        EXPECT_EQ(DrawReturn(p, seed, 20.0), back);  // the same start, the same draw
        returned += back ? 1 : 0;
    }
    EXPECT_NEAR(returned / double(kStarts), 0.3, 0.015);

    // A heavier ad load can only turn a return into a churn, never the other way: one uniform
    // draw per start, compared with a lower chance.
    for (uint64_t seed = 1; seed <= 2000; ++seed) {
        if (DrawReturn(p, seed, 60.0)) {
            EXPECT_TRUE(DrawReturn(p, seed, 20.0)) << seed;
        }
    }
}
