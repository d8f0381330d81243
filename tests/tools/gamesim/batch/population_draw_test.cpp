/*
 * Checks how a study's population turns into the values each device plays with. The first test
 * samples the distributions directly; the others parse a study, plan devices and sessions from it
 * and compare the plans. Seeds are fixed throughout, so the statistical checks see the same
 * samples on every run with the same library, and their tolerances are not a source of random
 * failures. The last test covers populations that ParseStudy must refuse.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "gamesim/batch/device_plan.h"
#include "gamesim/batch/study.h"

namespace gamesim::batch {

namespace {

// `population` is pasted in as raw JSON, so it must be a complete object. A parse failure is
// recorded with EXPECT, since ASSERT cannot be used in a function that returns a value, and the
// caller goes on with a default Study.
Study Load(const std::string& population, int devices = 1) {
    const std::string text = R"({"name": "d", "seed": 11, "devices": )" + std::to_string(devices) +
                             R"(, "sessions_per_device": 2, "population": )" + population + R"(, "variants": [{"name": "a"}]})";
    StudyLoad load = ParseStudy(text, "d.json", ".");
    EXPECT_TRUE(load) << load.error;
    return load ? *load.study : Study{};
}

}  // namespace

TEST(PopulationDraw, EachDistributionDrawsWithItsMeanAndWithinItsBounds) {
    // The means follow from the parameters: a lognormal has median * exp(sigma² / 2), here 300 *
    // exp(0.125), about 339.9; beta [8, 2] has 8 / (8 + 2) = 0.8; the weighted choice has (1 * 3 +
    // 5 * 1) / 4 = 2. The 1e9 limits only catch absurd values, as those two distributions have no
    // upper bound.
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
        // Guards the index [0] below, also when Load failed and returned a default Study.
        ASSERT_EQ(study.deviceFields.size(), 1u);
        double sum = 0.0;
        // Enough draws to make the tolerances wide: uniform [2, 4] has a standard deviation of
        // about 0.577, so the mean of 20000 draws has a standard error near 0.004, against a
        // tolerance of 0.03.
        const int n = 20000;
        for (int i = 0; i < n; ++i) {
            // A new generator for each draw, seeded from the index, so the sample is made of first
            // draws from 20000 seeds and not of one long stream.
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
    // The second study puts a new field ahead of the shared ones and another after them. If fields
    // took their numbers in turn from one shared stream, the added field would shift what follows
    // it and the exact comparisons below would fail.
    const Study one = Load(R"({"mediation.interstitial.fill": {"uniform": [0, 1]}, "duration": {"uniform": [30, 600]}})", 5);
    const Study two = Load(R"({"banner.fill": {"beta": [2, 2]}, "mediation.interstitial.fill": {"uniform": [0, 1]},
                               "duration": {"uniform": [30, 600]}, "hours_between_sessions": {"exponential": {"mean": 3}}})", 5);
    std::set<double> fills;
    for (int device = 0; device < 5; ++device) {
        const DevicePlan a = PlanDevice(one, device), b = PlanDevice(two, device);
        std::vector<SessionPlan> sa, sb;
        // Sessions are numbered from 1, so sa[0] and sb[0] hold session 1.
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
        // A set keeps equal values once, so a size of 5 after the loop means that no two devices
        // drew the same fill.
        fills.insert(sa[0].scenario.mediation.interstitial.fillRate);
    }
    EXPECT_EQ(fills.size(), 5u) << "each device draws its own";
}

}  // namespace gamesim::batch

namespace gamesim::batch {

namespace {

// Shares are relative weights: 3 and 1 put 3 / (3 + 1) = 75% of devices in FR. FR replaces the
// population's mean wait of 10 hours with 50, while DE gives none and keeps 10, so the test can
// tell an overridden wait from an inherited one.
constexpr const char* kSegments = R"({"name": "m", "seed": 3, "devices": 4000, "sessions_per_device": 2,
    "scenario": {"player": {"model": "agent"}},
    "population": {"banner.fill": {"uniform": [0, 1]},
                   "hours_between_sessions": {"exponential": {"mean": 10}},
                   "segments": [{"name": "FR", "share": 3, "population": {"player.session.median": 300,
                                                                           "hours_between_sessions": {"exponential": {"mean": 50}}}},
                                {"name": "DE", "share": 1, "population": {"player.session.median": 600}}]},
    "calibration": {"note": "read by people, not played"},
    "variants": [{"name": "a"}]})";

}  // namespace

// A mixture: each device falls in a segment by its share and draws that segment's fields and
// waits on top of the population's own; its draws name the segment, so it plays again from them.
TEST(PopulationDraw, ASegmentedPopulationDrawsEachDevicesSegmentByItsShare) {
    const StudyLoad load = ParseStudy(kSegments, "m.json", ".");
    ASSERT_TRUE(load) << load.error;
    const Study& study = *load.study;
    int fr = 0;
    double frHours = 0.0, deHours = 0.0;
    for (int device = 0; device < study.devices; ++device) {
        const DevicePlan plan = PlanDevice(study, device);
        ASSERT_TRUE(plan.error.empty()) << plan.error;
        const bool isFr = plan.draws["segment"] == "FR";
        fr += isFr;
        EXPECT_EQ(plan.scenario.player.session.median, isFr ? 300.0 : 600.0);
        EXPECT_TRUE(plan.draws.contains("banner.fill"));
        (isFr ? frHours : deHours) += PlanSession(study, plan, device, 2).hoursBefore;
        // Passes the draws through text and back before planning again, so the replay depends only
        // on what survives as JSON, the segment's name included.
        const DevicePlan again = PlanDevice(study, device, nlohmann::json::parse(plan.draws.dump()));
        EXPECT_EQ(again.segment, plan.segment);
        EXPECT_EQ(again.scenario.player.session.median, plan.scenario.player.session.median);
    }
    // With 4000 devices the share has a standard error of about 0.007, so 0.02 is close to three
    // of them.
    EXPECT_NEAR(fr / 4000.0, 0.75, 0.02);
    // An exponential's standard deviation equals its mean, so about 3000 FR waits average 50 with
    // a standard error near 0.9, and about 1000 DE waits average 10 with one near 0.3.
    EXPECT_NEAR(frHours / fr, 50.0, 4.0);  // the segment's own wait
    EXPECT_NEAR(deHours / (4000 - fr), 10.0, 1.0);  // the population's

    // Draws that name no segment of the study are refused, not played as some other.
    EXPECT_NE(PlanDevice(study, 0, nlohmann::json{{"segment", "US"}, {"banner.fill", 0.5}}).error, "");
}

TEST(PopulationDraw, ASegmentedPopulationIsRefusedWhereItCannotBeDrawn) {
    // Most errors give the path to the offending entry, with the segment's index; the negative
    // median is reported by device and field instead. In the banner.fill.x case the population's
    // own field is written after the segments, so the overlap must be found whichever comes first
    // in the text.
    const struct {
        std::string population, error;
    } cases[] = {
        {R"({"segments": []})", "population.segments: expected a list"},
        {R"({"segments": [{"name": "a", "share": 0}]})", "population.segments: expected a share above 0"},
        {R"({"segments": [{"name": "a", "share": 1}, {"name": "a", "share": 1}]})", "population.segments[1].name: \"a\" is given twice"},
        {R"({"segments": [{"name": "a"}]})", "population.segments[0].share: missing"},
        {R"({"segments": [{"name": "a", "share": 1, "population": {"duration": 60}}]})",
         "population.segments[0].population.duration: is drawn for the whole population"},
        {R"({"segments": [{"name": "a", "share": 1, "population": {"segments": []}}]})",
         "population.segments[0].population.segments: a segment holds no segments"},
        {R"({"banner.fill": 0.5, "segments": [{"name": "a", "share": 1, "population": {"banner.fill": 0.2}}]})",
         "population.segments[0].population.banner.fill: is drawn by population already"},
        {R"({"segments": [{"name": "a", "share": 1, "population": {"banner.fill.x": 0.2}}], "banner.fill": 0.5})",
         "population.segments[0].population.banner.fill.x: lies inside population.banner.fill"},
        {R"({"segments": [{"name": "a", "share": 1, "population": {"player.session.median": -1}}]})",
         "population (device 0): player.session.median: expected a number"},
    };
    for (const auto& c : cases) {
        const StudyLoad load =
            ParseStudy(R"({"name": "m", "devices": 2, "population": )" + c.population + R"(, "variants": [{"name": "a"}]})", "m.json", ".");
        ASSERT_FALSE(load) << c.population;
        // Compares only the start of the message, so the table can leave out the wording that
        // follows, such as the limits after "expected a number".
        EXPECT_EQ(load.error.rfind("m.json: " + c.error, 0), 0u) << load.error;
    }
}

}  // namespace gamesim::batch
