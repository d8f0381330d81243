#include <gtest/gtest.h>

#include <cmath>

#include "gamesim/batch/device_plan.h"
#include "gamesim/batch/study.h"

namespace gamesim::batch {

namespace {

Study Load(const std::string& population, int devices = 1) {
    const std::string text = R"({"name": "d", "seed": 11, "devices": )" + std::to_string(devices) +
                             R"(, "sessions_per_device": 2, "population": )" + population + R"(, "variants": [{"name": "a"}]})";
    StudyLoad load = ParseStudy(text, "d.json", ".");
    EXPECT_TRUE(load) << load.error;
    return load ? *load.study : Study{};
}

}  // namespace

TEST(PopulationDraw, EachDistributionDrawsWithItsMeanAndWithinItsBounds) {
    const struct {
        std::string distribution;
        double mean, tolerance, low, high;
    } cases[] = {
        {R"({"uniform": [2, 4]})", 3.0, 0.03, 2.0, 4.0},
        // The field takes no number below 0, and a normal draw may come 8.57 sd from its mean.
        {R"({"normal": {"mean": 10, "sd": 2}, "min": 0})", 10.0, 0.05, 0.0, 10.0 + 8.58 * 2},
        {R"({"normal": {"mean": 10, "sd": 2}, "min": 9, "max": 11})", 10.0, 0.03, 9.0, 11.0},
        {R"({"lognormal": {"median": 300, "sigma": 0.5}})", 300.0 * std::exp(0.125), 4.0, 0.0, 1e9},
        {R"({"exponential": {"mean": 20}})", 20.0, 0.5, 0.0, 1e9},
        {R"({"beta": [8, 2]})", 0.8, 0.005, 0.0, 1.0},
        {R"({"beta": [0.5, 0.5]})", 0.5, 0.01, 0.0, 1.0},
        {R"({"choice": {"values": [1, 5], "weights": [3, 1]}})", 2.0, 0.05, 1.0, 5.0},
    };
    for (const auto& c : cases) {
        const Study study = Load(R"({"mediation.init_delay": )" + c.distribution + "}");
        ASSERT_EQ(study.deviceFields.size(), 1u);
        double sum = 0.0;
        const int n = 20000;
        for (int i = 0; i < n; ++i) {
            DrawRandom random(MixBits(7, static_cast<uint64_t>(i)));
            const double x = study.deviceFields[0].distribution.Draw(random).get<double>();
            ASSERT_GE(x, c.low) << c.distribution;
            ASSERT_LE(x, c.high) << c.distribution;
            sum += x;
        }
        EXPECT_NEAR(sum / n, c.mean, c.tolerance) << c.distribution;
    }
}

// A device draws the same for a field whatever else the population holds, so adding a field
// to a study does not change what its other fields drew.
TEST(PopulationDraw, AFieldsDrawsDependOnlyOnTheSeedTheDeviceAndTheField) {
    const Study one = Load(R"({"mediation.interstitial.fill": {"uniform": [0, 1]}, "duration": {"uniform": [30, 600]}})", 5);
    const Study two = Load(R"({"banner.fill": {"beta": [2, 2]}, "mediation.interstitial.fill": {"uniform": [0, 1]},
                               "duration": {"uniform": [30, 600]}, "hours_between_sessions": {"exponential": {"mean": 3}}})", 5);
    std::set<double> fills;
    for (int device = 0; device < 5; ++device) {
        const DevicePlan a = PlanDevice(one, device), b = PlanDevice(two, device);
        std::vector<SessionPlan> sa, sb;
        for (int s = 1; s <= 2; ++s) {
            sa.push_back(PlanSession(one, a, device, s));
            sb.push_back(PlanSession(two, b, device, s));
            EXPECT_EQ(sa.back().scenario.mediation.interstitial.fillRate, sb.back().scenario.mediation.interstitial.fillRate);
            EXPECT_EQ(sa.back().scenario.duration, sb.back().scenario.duration);
            EXPECT_EQ(sa.back().scenario.seed, sb.back().scenario.seed);
        }
        EXPECT_EQ(a.draws["mediation.interstitial.fill"], b.draws["mediation.interstitial.fill"]);
        // Drawn once per device, the session length once per app start.
        EXPECT_EQ(sa[0].scenario.mediation.interstitial.fillRate, sa[1].scenario.mediation.interstitial.fillRate);
        EXPECT_NE(sa[0].scenario.duration, sa[1].scenario.duration);
        EXPECT_NE(sa[0].scenario.seed, sa[1].scenario.seed);
        fills.insert(sa[0].scenario.mediation.interstitial.fillRate);
    }
    EXPECT_EQ(fills.size(), 5u) << "each device draws its own";
}

}  // namespace gamesim::batch
