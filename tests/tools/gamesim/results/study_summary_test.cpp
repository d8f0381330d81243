/*
 * Checks the study summary on a study small enough to work out by hand. The fixture builds session
 * rows for two variants over the same three devices, SummariseStudy turns them into a model, and
 * the two tests read that model in different ways. One compares values, intervals and paired
 * differences with sums written out in the test. The other renders the model as JSON and as text
 * and holds both to the same numbers and the same missing values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <fmt/format.h>

#include "gamesim/results/study_summary.h"

namespace gamesim::results {

namespace {

// Derives the ad fields from one count so that they cannot disagree: 3 forced ads give 30 ad
// seconds and 3 interstitials shown. The whole revenue is booked as interstitial revenue.
SessionRow Row(const std::string& variant, int device, int session, int startDay, double seconds, int forcedAds, double revenue) {
    SessionRow r;
    r.variant = variant;
    r.device = device;
    r.session = session;
    r.startDay = startDay;
    r.duration = seconds;
    r.forcedAds = forcedAds;
    r.adSeconds = 10.0 * forcedAds;
    r.revenueInterstitial = revenue;
    r.interstitialShown = forcedAds;
    return r;
}

// Three devices under two variants; "b" plays device 1 a day longer and shows more ads.
struct Fixture {
    StudyInfo info;
    std::vector<SessionRow> rows;
    Fixture(std::optional<double> horizon) {
        info.name = "s";
        info.hash = "h";
        info.devices = 3;
        info.horizonDays = horizon;
        info.variants = {"a", "b"};
        // A null marks a setting without one fixed value for the variant: the JSON keeps the null,
        // the text says it is drawn per device.
        info.remoteValues = {{"a", {{"interstitialAd_Interval", 25}}},
                             {"b", {{"interstitialAd_Interval", 40}, {"showRateLevelData", "2|5"}, {"collapsibleBannerShowDelayTime", nullptr}}}};
        // The expected values rest on these totals: "a" has 4 sessions, 2400 s, 8 ads and 0.08
        // revenue; "b" has 5 sessions, 3000 s, 17 ads and 0.14. A changed row needs new numbers in
        // the first test.
        rows = {Row("a", 0, 1, 0, 600, 2, 0.02), Row("a", 1, 1, 0, 300, 1, 0.01), Row("a", 1, 2, 1, 300, 1, 0.01),
                Row("a", 2, 1, 0, 1200, 4, 0.04),
                Row("b", 0, 1, 0, 600, 3, 0.03), Row("b", 1, 1, 0, 300, 2, 0.01), Row("b", 1, 2, 1, 300, 2, 0.02),
                Row("b", 1, 3, 2, 600, 4, 0.03), Row("b", 2, 1, 0, 1200, 6, 0.05)};
    }
};

}  // namespace

TEST(StudySummary, EachMetricIsAMeanPerInstallOrARatioOfSumsWithItsPairedDifference) {
    const Fixture f(7.0);
    const StudySummaryModel model = SummariseStudy(f.info, f.rows, 3);
    ASSERT_EQ(model.variants.size(), 2u);
    const VariantSummary& a = model.variants[0];
    const VariantSummary& b = model.variants[1];
    EXPECT_EQ(a.devices, 3);
    EXPECT_EQ(b.sessions, 5);
    // Ratios divide sums over the whole variant: forced ads per hour for "b" is 17 / (3000 / 3600)
    // = 20.4, while the mean of the devices' own rates (18, 24, 18) would be 20. Retention is 1/3
    // in both because only device 1 has a session that starts on day 1.
    const struct {
        const char* name;
        double a, b;
    } cases[] = {
        {"revenue_per_install", 0.08 / 3, 0.14 / 3},
        {"app_starts_per_install", 4.0 / 3, 5.0 / 3},
        {"play_minutes_per_install", 2400.0 / 60 / 3, 3000.0 / 60 / 3},
        {"forced_ads_per_play_hour", 8.0 / (2400.0 / 3600), 17.0 / (3000.0 / 3600)},
        {"ad_share_of_play", 80.0 / 2400, 170.0 / 3000},
        {"revenue_per_session", 0.08 / 4, 0.14 / 5},
        {"retention_d1", 1.0 / 3, 1.0 / 3},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(a.Find(c.name) && a.Find(c.name)->value) << c.name;
        EXPECT_NEAR(a.Find(c.name)->value->mean, c.a, 1e-12) << c.name;
        EXPECT_NEAR(b.Find(c.name)->value->mean, c.b, 1e-12) << c.name;
        EXPECT_LE(a.Find(c.name)->value->Low(), c.a) << c.name;
        EXPECT_GE(a.Find(c.name)->value->High(), c.a) << c.name;
        // The sample size is the three devices, even for metrics divided by sessions or hours.
        EXPECT_EQ(a.Find(c.name)->value->n, 3u) << c.name;
        const PairedMetric* paired = model.paired[0].Find(c.name);
        ASSERT_TRUE(paired && paired->value) << c.name;
        // The sign is second variant minus first, so a higher value under "b" is positive.
        EXPECT_NEAR(paired->value->difference, c.b - c.a, 1e-12) << c.name;
    }
    // A 7-day horizon tells day 1, not day 7 or 30.
    EXPECT_FALSE(a.Find("retention_d7")->value);
    EXPECT_FALSE(model.paired[0].Find("retention_d30")->value);
    // The paired interval of a per-install mean is over the devices' differences.
    const PairedMetric* app = model.paired[0].Find("app_starts_per_install");
    // App starts differ by 0, 1 and 0 on the three devices, so the interval has width and ends
    // above the mean difference of 1/3.
    EXPECT_GT(app->value->interval->high, app->value->difference);
    // Pins revenue per install as the first metric: relative is the difference over the first
    // variant's mean, here 0.75.
    EXPECT_NEAR(*model.paired[0].metrics[0].value->relative, 0.06 / 0.08, 1e-9);
}

TEST(StudySummary, TheTextAndTheJsonSayTheSameOfTheModel) {
    for (const std::optional<double> horizon : {std::optional<double>(7.0), std::optional<double>()}) {
        // Both fixtures are temporaries that end with this statement, so the model has to own what
        // is read from it below.
        const StudySummaryModel model = SummariseStudy(Fixture(horizon).info, Fixture(horizon).rows, 3);
        const nlohmann::ordered_json json = StudySummaryJson(model);
        const std::string text = StudySummaryText(model);
        ASSERT_EQ(json["variants"].size(), 2u);
        // Without a horizon the key stays, with null as its value.
        EXPECT_EQ(json["study"]["horizon_days"], horizon ? nlohmann::ordered_json(7.0) : nlohmann::ordered_json());
        const auto& b = json["variants"][1];
        EXPECT_EQ(b["name"], "b");
        EXPECT_EQ(b["settings"], (nlohmann::ordered_json{{"interstitialAd_Interval", 40}, {"showRateLevelData", "2|5"},
                                                         {"collapsibleBannerShowDelayTime", nullptr}}));
        EXPECT_NE(text.find("remote values served              interstitialAd_Interval 40, showRateLevelData \"2|5\", "
                            "collapsibleBannerShowDelayTime drawn per device"),
                  std::string::npos)
            << text;
        EXPECT_EQ(b["metrics"].size(), MetricNames().size());
        const auto& revenue = b["metrics"]["revenue_per_install"];
        EXPECT_EQ(revenue["n"], 3);
        // The expected text is built from the JSON's own numbers, so the two can differ only by
        // rounding to six decimals.
        EXPECT_NE(text.find(fmt::format("revenue_per_install               {:.6f}  [{:.6f}, {:.6f}]", revenue["mean"].get<double>(),
                                        revenue["low"].get<double>(), revenue["high"].get<double>())),
                  std::string::npos)
            << text;
        EXPECT_TRUE(b["metrics"]["retention_d7"].is_null());
        // Day 1 lies within the 7-day horizon but cannot be told without one; day 7 is null in
        // both runs.
        EXPECT_EQ(b["metrics"]["retention_d1"].is_null(), !horizon);
        EXPECT_NE(text.find(horizon ? "retention_d7                      -  (past the 7-day horizon)"
                                    : "retention_d1                      -  (no horizon)"),
                  std::string::npos)
            << text;
        const auto& paired = json["paired"];
        ASSERT_EQ(paired.size(), 1u);
        EXPECT_EQ(paired[0]["variant"], "b");
        EXPECT_EQ(paired[0]["against"], "a");
        // The number of devices belongs to the pair, not to its metrics; the text gives it once
        // beside the variant's name.
        EXPECT_FALSE(paired[0]["metrics"]["play_minutes_per_install"].contains("n"));
        EXPECT_NE(text.find("b (3 paired devices)"), std::string::npos);
    }
}

}  // namespace gamesim::results
