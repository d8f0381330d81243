// When an agent leaves: the baseline's cumulative hazard, the annoyance the ads leave, and the
// threshold they are measured against.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "gamesim/player/player_streams.h"
#include "gamesim/player/quit_hazard.h"

using gamesim::QuitHazard;
using sdk::FullScreenFormat;

namespace {

sim::PlayerSettings Settings(double halfLife = 180.0) {
    sim::PlayerSettings p;
    p.session = {420.0, 0.8};
    p.fatigue = {1.0, 0.7, 0.0, halfLife, 0.6};
    return p;
}

QuitHazard Hazard(const sim::PlayerSettings& p, uint64_t seed = 7) { return QuitHazard(p, gamesim::PlayerStream(seed, "quit")); }

// Steps of a frame up to `until`, or until the player leaves; the real second it left (or `until`).
double PlayUntil(QuitHazard& hazard, double from, double until) {
    constexpr double kFrame = 1.0 / 60.0;
    for (double t = from; t < until; t += kFrame) {
        if (hazard.Advance(t)) return t;
    }
    return until;
}

}  // namespace

TEST(QuitHazard, TheBaselineIsTheLognormalsCumulativeHazardAtBothEnds) {
    // -ln(1 - Phi(z)) at t = median * exp(sigma * z), from the normal's tabled tails: the lower
    // one where it is small (the start of a session), the upper one in the far tail.
    struct Case {
        double z, lower, upper;
    };
    const Case cases[] = {{0.0, 0.5, 0.5},
                          {1.0, 0.8413447460685429, 0.15865525393145707},
                          {-2.0, 0.022750131948179195, 0.9772498680518208},
                          {-6.0, 9.865876450376946e-10, 1.0},
                          {5.0, 1.0, 2.866515718791939e-07},
                          {10.0, 1.0, 7.619853024160527e-24}};
    for (const Case& c : cases) {
        const double t = 420.0 * std::exp(0.8 * c.z);
        const double expected = c.lower < 0.5 ? -std::log1p(-c.lower) : -std::log(c.upper);
        EXPECT_NEAR(QuitHazard::BaselineCumulative(t, 420.0, 0.8) / expected, 1.0, 1e-9) << c.z;
    }
    EXPECT_EQ(QuitHazard::BaselineCumulative(0.0, 420.0, 0.8), 0.0);
    EXPECT_TRUE(std::isinf(QuitHazard::BaselineCumulative(1e300, 420.0, 0.8)));
}

TEST(QuitHazard, WithoutAnnoyanceThePlayerLeavesAtTheBaselinesQuantileOfTheThreshold) {
    const sim::PlayerSettings p = Settings();
    for (uint64_t seed : {1u, 2u, 3u, 99u}) {
        QuitHazard hazard = Hazard(p, seed);
        // The baseline's draw this threshold stands for: F(T) = 1 - exp(-threshold), by bisection
        // on the lognormal's distribution function.
        const double target = -std::expm1(-hazard.Threshold());
        double low = 0.0, high = 1e7;
        for (int i = 0; i < 200; ++i) {
            const double mid = 0.5 * (low + high);
            (0.5 * std::erfc(-std::log(mid / 420.0) / (0.8 * std::sqrt(2.0))) < target ? low : high) = mid;
        }
        const double left = PlayUntil(hazard, 0.0, 1e7);
        EXPECT_GE(left, high - 1e-6) << seed;
        EXPECT_LT(left, high + 1.0 / 60.0 + 1e-6) << seed;
        // Nothing but the baseline, to the last digit.
        EXPECT_EQ(hazard.Accumulated(), QuitHazard::BaselineCumulative(left, 420.0, 0.8)) << seed;
    }
}

TEST(QuitHazard, AnAdsAnnoyanceHalvesEveryHalfLifeAndOnlyAForcedAdsCountsByDefault) {
    const sim::PlayerSettings p = Settings(100.0);
    QuitHazard hazard = Hazard(p);
    hazard.AdShown(FullScreenFormat::Rewarded, 10.0);  // weight 0: nothing
    EXPECT_EQ(hazard.Annoyance(10.0), 0.0);
    hazard.AdShown(FullScreenFormat::Interstitial, 10.0);
    EXPECT_DOUBLE_EQ(hazard.Annoyance(10.0), 1.0);
    EXPECT_DOUBLE_EQ(hazard.Annoyance(110.0), 0.5);
    hazard.AdShown(FullScreenFormat::AppOpen, 110.0);
    EXPECT_DOUBLE_EQ(hazard.Annoyance(110.0), 1.2);
    EXPECT_DOUBLE_EQ(hazard.Annoyance(310.0), 0.3);
}

TEST(QuitHazard, AConstantAnnoyanceMultipliesTheBaselinesHazardFromTheAdOn) {
    // With a half-life far beyond the session, S stays at the ad's weight: from the ad on, the
    // hazard is the baseline's times exp(hazard * weight).
    sim::PlayerSettings p = Settings(1e12);
    p.session.median = 1e6;  // nobody leaves during the test
    QuitHazard hazard = Hazard(p);
    ASSERT_FALSE(hazard.Advance(30.0));
    const double atAd = hazard.Accumulated();
    hazard.AdShown(FullScreenFormat::Interstitial, 30.0);
    for (int frame = 1; frame <= 600 * 60; ++frame) ASSERT_FALSE(hazard.Advance(30.0 + frame / 60.0));
    const double expected = atAd + (QuitHazard::BaselineCumulative(630.0, 1e6, 0.8) - atAd) * std::exp(0.6 * 1.0);
    EXPECT_NEAR(hazard.Accumulated() / expected, 1.0, 1e-6);
}

TEST(QuitHazard, AdsOnlyBringTheLeavingForward) {
    const sim::PlayerSettings p = Settings();
    for (uint64_t seed = 1; seed <= 50; ++seed) {
        QuitHazard calm = Hazard(p, seed);
        QuitHazard annoyed = Hazard(p, seed);
        EXPECT_EQ(calm.Threshold(), annoyed.Threshold());
        const double calmLeft = PlayUntil(calm, 0.0, 1e6);
        double t = 0.0, annoyedLeft = 1e6;
        for (; t < 1e6; t += 1.0 / 60.0) {
            if (std::fmod(t, 30.0) < 1.0 / 60.0) annoyed.AdShown(FullScreenFormat::Interstitial, t);
            if (annoyed.Advance(t)) {
                annoyedLeft = t;
                break;
            }
        }
        EXPECT_LE(annoyedLeft, calmLeft) << seed;
    }
}

TEST(QuitHazard, EarlierAppStartsOnTheSameThreadChangeNoDigitOfTheSum) {
    // A thread keeps the baseline at the seconds its app starts' frames fell on. Whatever came
    // before on the thread (the same frames, frames elsewhere, another lognormal), a player
    // accumulates what it does on a thread of its own, to the last digit, and leaves at the
    // same step.
    struct Played {
        std::vector<double> sums;
        bool operator==(const Played&) const = default;
    };
    auto play = [](const sim::PlayerSettings& p, uint64_t seed, double frame) {
        QuitHazard hazard = Hazard(p, seed);
        Played played;
        for (double t = frame; t < 3000.0; t += frame) {
            if (std::fmod(t, 40.0) < frame) hazard.AdShown(FullScreenFormat::Interstitial, t);
            const bool left = hazard.Advance(t);
            played.sums.push_back(hazard.Accumulated());
            if (left) break;
        }
        return played;
    };
    sim::PlayerSettings other = Settings();
    other.session.median = 200.0;
    struct Before {
        sim::PlayerSettings settings;
        double frame;
    };
    const Before befores[] = {{Settings(), 1.0 / 60.0}, {Settings(), 1.0 / 45.0}, {other, 1.0 / 60.0}};
    for (uint64_t seed : {3u, 11u}) {
        Played alone, after;
        std::thread([&] { alone = play(Settings(), seed, 1.0 / 60.0); }).join();
        for (const Before& before : befores) {
            std::thread([&] {
                for (uint64_t earlier = 20; earlier < 23; ++earlier) play(before.settings, earlier, before.frame);
                after = play(Settings(), seed, 1.0 / 60.0);
            }).join();
            EXPECT_TRUE(after == alone) << seed << " after frames of " << before.frame << " s, median "
                                        << before.settings.session.median;
        }
    }
}
