/*
 * Plays small studies, given as JSON text, through the batch command into a results database and
 * reads the rows back, to pin down what decides how long a device plays and how a game setting
 * shows in the results. The first two tests look at session and outcome rows: how many app starts
 * fit before the horizon, and what ends a session. The last two set variants against each other,
 * in the rows or through SummariseStudy. Results are read only once Batch has returned 0.
 */
#include <map>

#include "gamesim/results/study_summary.h"
#include "support/heavy_tests.h"
#include "tools/gamesim/batch/batch_fixture.h"

namespace gamesim::batch::testing {

namespace {

// The fields are pasted in as they stand between two commas, so they must be one or more whole
// JSON members with no comma at either end. Three devices and a single variant by default mean
// three outcome rows.
std::string StudyText(const std::string& fields, const std::string& variants = R"([{"name": "a"}])") {
    return R"({"name": "h", "seed": 4, "devices": 3, )" + fields + R"(, "variants": )" + variants + "}";
}

}  // namespace

// A device plays until the horizon: app starts that would begin after it are not played, and
// one still going when it ends is cut there. Scripted players never churn.
TEST_F(BatchTest, AScriptedDevicePlaysItsAppStartsUntilTheHorizon) {
    const struct {
        std::string fields;
        int appStarts;
        // The day each app start begins on, counted from 0, with one entry per app start: 0, 10
        // and 20 hours fall on day 0, 30 and 40 hours on day 1.
        std::vector<int> startDays;
        std::string lastEnd;
        double lastDuration;
    } cases[] = {
        // Starts at 0, 10, 20, 30 and 40 hours (and 40 s more each time); 50 h is past 48.
        {R"("horizon_days": 2, "scenario": {"duration": 40}, "population": {"hours_between_sessions": 10})", 5,
         {0, 0, 0, 1, 1}, "script", 40.0},
        {R"("horizon_days": 2, "sessions_per_device": 3, "scenario": {"duration": 40}, "population": {"hours_between_sessions": 10})",
         3, {0, 0, 0}, "script", 40.0},
        // 86.4 s of horizon: the session is cut there.
        {R"("horizon_days": 0.001, "scenario": {"duration": 120})", 1, {0}, "horizon", 86.4},
        // Without a horizon, the study's app starts whatever their days.
        {R"("sessions_per_device": 2, "scenario": {"duration": 40}, "population": {"hours_between_sessions": 30})", 2, {0, 1},
         "script", 40.0},
    };
    for (const auto& c : cases) {
        // The cases share one path, so the results of the case before must go first or they would
        // still be there for this one.
        std::filesystem::remove(Path("h.db"));
        ASSERT_EQ(Batch(Write("h.json", StudyText(c.fields)), Path("h.db")), 0) << stderrText;
        const Rows rows = RowsOf(Path("h.db"));
        ASSERT_EQ(rows.outcomes.size(), 3u) << c.fields;
        for (const results::DeviceOutcomeRow& o : rows.outcomes) {
            EXPECT_EQ(o.appStarts, c.appStarts) << c.fields;
            EXPECT_EQ(o.churned, 0) << c.fields;
            EXPECT_EQ(o.lastStartDay, c.startDays.back()) << c.fields;
            // Days active are the distinct start days: {0, 0, 0, 1, 1} makes 2, however many app
            // starts share a day.
            EXPECT_EQ(o.daysActive, static_cast<int>(std::set<int>(c.startDays.begin(), c.startDays.end()).size())) << c.fields;
        }
        ASSERT_EQ(rows.sessions.size(), 3u * c.startDays.size()) << c.fields;
        for (const results::SessionRow& r : rows.sessions) {
            EXPECT_EQ(r.startDay, c.startDays[r.session - 1]) << c.fields << ", app start " << r.session;
            const bool last = r.session == c.appStarts;
            EXPECT_EQ(r.endReason, last ? c.lastEnd : "script") << c.fields;
            if (last) {
                // The slack is about 0.017 s, so a cut at 86.4 s may be stored as 86.39 but not as
                // 86.3.
                EXPECT_NEAR(r.duration, c.lastDuration, 1.0 / 60.0) << c.fields;
            }
        }
    }
}

// An agent leaves on its own; a study's drawn duration caps it on top of that, and without
// one nothing but the horizon does.
TEST_F(BatchTest, AnAgentsSessionIsCappedOnlyByADrawnDurationOrTheHorizon) {
    const std::string agent = R"("scenario": {"player": {"model": "agent", "session": {"median": 600, "sigma": 0.5}}})";
    std::map<std::string, int> ends;
    ASSERT_EQ(Batch(Write("capped.json", StudyText(agent + R"(, "sessions_per_device": 2, "population": {"duration": 200})")),
                    Path("capped.db")),
              0)
        << stderrText;
    const Rows capped = RowsOf(Path("capped.db"));
    for (const results::SessionRow& r : capped.sessions) {
        EXPECT_LE(r.duration, 200.0 + 1e-6);
        ++ends[r.endReason];
    }
    // Without this a cap that never took effect would pass, as the sessions could all end by
    // quitting. The sum after it rules out a third reason for ending.
    EXPECT_GT(ends["cap"], 0);
    EXPECT_EQ(ends["cap"] + ends["quit"], static_cast<int>(capped.sessions.size()));

    ASSERT_EQ(Batch(Write("free.json", StudyText(agent + R"(, "sessions_per_device": 2)")), Path("free.db")), 0) << stderrText;
    double longest = 0.0;
    for (const results::SessionRow& r : RowsOf(Path("free.db")).sessions) {
        EXPECT_EQ(r.endReason, "quit");
        longest = std::max(longest, r.duration);
    }
    EXPECT_GT(longest, 300.0) << "the scenario's own duration is no cap for an agent";
}

// With no fatigue and no elasticity the game's settings cannot reach the player: every variant
// gives each device the same app starts, session lengths and churn, while what it earns differs.
TEST_F(BatchTest, WithoutFatigueOrElasticityEveryVariantPlaysEachDeviceAlikeAndOnlyRevenueDiffers) {
    const std::string study = Write("still.json", R"({"name": "still", "seed": 12, "devices": 10, "horizon_days": 8,
        "scenario": {"player": {"model": "agent", "return": {"ad_load_elasticity": 0},
                                "fatigue": {"interstitial": 0, "app_open": 0, "rewarded": 0}}},
        "population": {"hours_between_sessions": {"exponential": {"mean": 30}}, "player.return.base": {"beta": [6, 4]}},
        "variants": [{"name": "interval_10", "remote_config": {"interstitialAd_Interval": 10}},
                     {"name": "interval_120", "remote_config": {"interstitialAd_Interval": 120}}]})");
    ASSERT_EQ(Batch(study, Path("still.db")), 0) << stderrText;
    const Rows rows = RowsOf(Path("still.db"));
    // Groups the rows by device and app start, one row per variant. The pointers refer into rows,
    // which must stay alive and unchanged while the map is used.
    std::map<std::pair<int, int>, std::vector<const results::SessionRow*>> byStart;
    for (const results::SessionRow& r : rows.sessions) byStart[{r.device, r.session}].push_back(&r);
    bool revenueDiffers = false;
    for (const auto& [start, both] : byStart) {
        // An app start played under one variant only would leave a single row here, so this also
        // holds the number of app starts equal.
        ASSERT_EQ(both.size(), 2u) << "device " << start.first << ", app start " << start.second;
        EXPECT_EQ(both[0]->duration, both[1]->duration);
        EXPECT_EQ(both[0]->startDay, both[1]->startDay);
        revenueDiffers = revenueDiffers || both[0]->Revenue() != both[1]->Revenue();
    }
    EXPECT_TRUE(revenueDiffers);
    // Relies on a device's two variants lying next to each other in the outcomes: rows 0 and 1,
    // then 2 and 3. The variant is the one field allowed to differ, so it is copied over before
    // the rows are compared.
    for (size_t i = 0; i + 1 < rows.outcomes.size(); i += 2) {
        results::DeviceOutcomeRow other = rows.outcomes[i + 1];
        other.variant = rows.outcomes[i].variant;
        EXPECT_EQ(other, rows.outcomes[i]);
    }

    std::string error;
    const auto file = results::ResultsFile::Open(Path("still.db"), error);
    ASSERT_TRUE(file) << error;
    const results::StudySummaryModel model = results::SummariseStudy(*file, error).value();
    ASSERT_EQ(model.paired.size(), 1u);
    // These depend on play alone, so the paired difference and both ends of its interval are
    // exactly 0, with no tolerance.
    for (const char* name : {"app_starts_per_install", "play_minutes_per_install", "retention_d1", "retention_d7"}) {
        const results::PairedMetric* m = model.paired[0].Find(name);
        ASSERT_TRUE(m && m->value && m->value->interval) << name;
        EXPECT_EQ(m->value->difference, 0.0) << name;
        EXPECT_EQ(m->value->interval->low, 0.0) << name;
        EXPECT_EQ(m->value->interval->high, 0.0) << name;
        EXPECT_FALSE(m->value->p) << name;  // every device the same: nothing to test
    }
    // Revenue has to differ, which shows that the zeros above do not come from comparing a variant
    // with itself.
    EXPECT_NE(model.paired[0].Find("revenue_per_install")->value->difference, 0.0);
}

// The player model's defaults, under the interstitial interval: more time between
// interstitials is fewer forced ads an hour, longer play and more players a week on.
TEST_F(BatchTest, WithTheDefaultsALongerInterstitialIntervalGivesMorePlayAndRetentionAndFewerForcedAds) {
    if (!test_support::HeavyTestsRun()) GTEST_SKIP() << "a study of 400 devices: the optimised build plays it";
    // Fatigue and elasticity are left at their defaults here, unlike in the study before. The
    // variants stand in rising order of interval, which the loop below depends on.
    const std::string study = Write("sweep.json", R"({"name": "sweep", "seed": 31, "devices": 400, "horizon_days": 8,
        "scenario": {"player": {"model": "agent"}},
        "population": {"hours_between_sessions": {"exponential": {"mean": 20}}, "player.return.base": {"beta": [5.5, 4.5]},
                       "internet_offline_share": 0.08},
        "variants": [{"name": "interval_10", "remote_config": {"interstitialAd_Interval": 10}},
                     {"name": "interval_30", "remote_config": {"interstitialAd_Interval": 30}},
                     {"name": "interval_120", "remote_config": {"interstitialAd_Interval": 120}}]})");
    BatchOptions options;
    options.studyPath = study;
    options.outPath = Path("sweep.db");
    options.quiet = true;
    ASSERT_EQ(Batch(options), 0) << stderrText;
    std::string error;
    const auto file = results::ResultsFile::Open(Path("sweep.db"), error);
    ASSERT_TRUE(file) << error;
    const results::StudySummaryModel model = results::SummariseStudy(*file, error).value();
    ASSERT_EQ(model.variants.size(), 3u);
    auto mean = [&](size_t v, const char* name) { return model.variants[v].Find(name)->value->mean; };
    // Each variant is held against the one before it, 30 against 10 and then 120 against 30. The
    // comparisons have no margin; the fixed seed keeps the drawn devices the same from run to run.
    for (size_t v = 1; v < 3; ++v) {
        EXPECT_GT(mean(v, "play_minutes_per_install"), mean(v - 1, "play_minutes_per_install")) << model.variants[v].name;
        EXPECT_GT(mean(v, "retention_d7"), mean(v - 1, "retention_d7")) << model.variants[v].name;
        EXPECT_LT(mean(v, "forced_ads_per_play_hour"), mean(v - 1, "forced_ads_per_play_hour")) << model.variants[v].name;
    }
}

}  // namespace gamesim::batch::testing
