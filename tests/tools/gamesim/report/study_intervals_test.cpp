// A study's means and 95 % intervals, on a sample small enough to work out by hand: the
// summary model the page, the text and the JSON are written from, and the lines of the text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "gamesim/results/study_summary.h"

namespace {

using gamesim::results::SessionRow;

// Two variants, four devices, two app starts each. Revenue in cents of a dollar, per session:
//
//   device  hours  interstitials  control  more
//   0       1      1 + 1          0, 1     1, 1
//   1       1      2 + 2          1, 1     1, 1
//   2       2      3 + 3          1, 2     2, 3
//   3       1      1 + 2          2, 2     3, 3
//
// The 97.5 % point of Student's t used below: 3.182446 (3 degrees of freedom: every interval is
// over the four devices).
std::vector<SessionRow> Sample() {
    struct Device {
        double hours;
        int interstitials[2];
        double control[2], more[2];
    };
    const Device devices[] = {
        {1, {1, 1}, {0, 1}, {1, 1}},
        {1, {2, 2}, {1, 1}, {1, 1}},
        {2, {3, 3}, {1, 2}, {2, 3}},
        {1, {1, 2}, {2, 2}, {3, 3}},
    };
    std::vector<SessionRow> rows;
    for (int d = 0; d < 4; ++d) {
        for (const std::string variant : {"control", "more"}) {
            for (int s = 0; s < 2; ++s) {
                SessionRow r;
                r.variant = variant;
                r.device = d;
                r.session = s + 1;
                r.duration = devices[d].hours * 3600.0 / 2.0;
                const double cents = variant == "control" ? devices[d].control[s] : devices[d].more[s];
                // Split over two formats: the revenue of a session is all of its formats.
                r.revenueInterstitial = 0.75 * cents / 100.0;
                r.revenueBanner = 0.25 * cents / 100.0;
                r.interstitialShown = devices[d].interstitials[s];
                rows.push_back(r);
            }
        }
    }
    return rows;
}

gamesim::results::StudyInfo Info() {
    gamesim::results::StudyInfo info;
    info.name = "by hand";
    info.hash = "h";
    info.seed = 1;
    info.devices = 4;
    info.sessionsPerDevice = 2;
    info.variants = {"control", "more"};
    return info;
}

struct Expected {
    const char* what;
    double mean, half;
};

// Control, revenue per session, a ratio over devices: 10 cents in 8 sessions = 1.25. Each
// device's residual over the mean sessions (2): (1 - 2.5) / 2 = -0.75, -0.25, 0.25, 0.75;
// s = sqrt(1.25 / 3) = 0.645497, half-width 3.182446 x 0.645497 / 2 = 1.027129.
constexpr Expected kControlPerSession{"control revenue per session", 0.0125, 0.01027129};
// Control, revenue per device: 1, 2, 3, 4 cents; mean 2.5, s = sqrt(5 / 3) = 1.290994,
// half-width 3.182446 x 1.290994 / 2 = 2.054260.
constexpr Expected kControlPerDevice{"control revenue per device", 0.025, 0.0205426};
// More, per session: 15 cents in 8 sessions = 1.875; residuals (2 - 3.75) / 2 = -0.875,
// -0.875, 0.625, 1.125; s = sqrt(3.1875 / 3) = 1.030776, half-width 3.182446 x 1.030776 / 2
// = 1.640198.
constexpr Expected kMorePerSession{"more revenue per session", 0.01875, 0.01640198};
// More, per device: 2, 2, 5, 6 cents; mean 3.75, s = sqrt(12.75 / 3) = 2.061553,
// half-width 3.182446 x 2.061553 / 2 = 3.280391.
constexpr Expected kMorePerDevice{"more revenue per device", 0.0375, 0.0328039};
// Interstitials per session-hour: 15 in 5 hours = 3. Each device's residual from that rate,
// over the mean hours (1.25): (2 - 3) / 1.25 = -0.8, (4 - 3) / 1.25 = 0.8, (6 - 6) = 0,
// (3 - 3) = 0; s = sqrt(1.28 / 3) = 0.653197, half-width 3.182446 x 0.653197 / 2 = 1.039383.
constexpr Expected kInterstitialsPerHour{"interstitials per session-hour", 3.0, 1.039383};
// Paired, more minus control per device: 1, 0, 2, 2 cents; mean 1.25, s = sqrt(2.75 / 3)
// = 0.957427, half-width 3.182446 x 0.957427 / 2 = 1.523480; +50 % of control's 2.5.
constexpr Expected kPaired{"more minus control per device", 0.0125, 0.0152348};
constexpr double kPairedPercent = 50.0;

// The Student quantile may be an approximation within 0.1 % of the exact one.
void ExpectInterval(double mean, double low, double high, const Expected& e, double rounding = 1e-12) {
    EXPECT_NEAR(mean, e.mean, rounding) << e.what;
    EXPECT_NEAR(mean - low, e.half, 1e-3 * e.half + rounding) << e.what << ": low end " << low;
    EXPECT_NEAR(high - mean, e.half, 1e-3 * e.half + rounding) << e.what << ": high end " << high;
}

// The numbers on the summary's line that starts with `label` after `heading`.
std::vector<double> NumbersOn(const std::string& text, const std::string& heading, const std::string& label) {
    const size_t section = text.find(heading);
    EXPECT_NE(section, std::string::npos) << heading << " in\n" << text;
    const size_t at = text.find(label, section == std::string::npos ? 0 : section);
    EXPECT_NE(at, std::string::npos) << label << " after " << heading << " in\n" << text;
    if (at == std::string::npos) return {};
    const std::string line = text.substr(at + label.size(), text.find('\n', at) - at - label.size());
    std::vector<double> numbers;
    static const std::regex number(R"([-+]?[0-9]+\.[0-9]+)");
    for (auto it = std::sregex_iterator(line.begin(), line.end(), number); it != std::sregex_iterator(); ++it) {
        numbers.push_back(std::strtod(it->str().c_str(), nullptr));
    }
    return numbers;
}

}  // namespace

TEST(StudyIntervals, TheSummaryModelHoldsTheMeansAndIntervalsWorkedOutByHand) {
    const auto model = gamesim::results::SummariseStudy(Info(), Sample(), 4);
    ASSERT_EQ(model.variants.size(), 2u);
    const auto& control = model.variants[0];
    const auto& more = model.variants[1];
    EXPECT_EQ(control.devices, 4);
    EXPECT_EQ(control.sessions, 8);
    EXPECT_DOUBLE_EQ(control.playHours, 5.0);
    EXPECT_EQ(control.deviceRevenue, (std::vector<double>{0.01, 0.02, 0.03, 0.04}));
    auto interval = [](const gamesim::results::Metric* m, const Expected& e) {
        ASSERT_TRUE(m && m->value && m->value->interval) << e.what;
        ExpectInterval(m->value->mean, m->value->interval->low, m->value->interval->high, e);
    };
    interval(control.Find("revenue_per_session"), kControlPerSession);
    interval(control.Find("revenue_per_install"), kControlPerDevice);
    interval(control.Find("interstitials_per_play_hour"), kInterstitialsPerHour);
    interval(more.Find("revenue_per_session"), kMorePerSession);
    interval(more.Find("revenue_per_install"), kMorePerDevice);
    EXPECT_EQ(control.Find("rewarded_per_play_hour")->value->Low(), 0.0);
    EXPECT_EQ(control.Find("rewarded_per_play_hour")->value->High(), 0.0);

    ASSERT_EQ(model.paired.size(), 1u);
    EXPECT_EQ(model.paired[0].pairs, 4);
    const auto& paired = model.paired[0].Find("revenue_per_install")->value;
    ASSERT_TRUE(paired && paired->interval && paired->relative);
    ExpectInterval(paired->difference, paired->interval->low, paired->interval->high, kPaired);
    EXPECT_NEAR(100.0 * *paired->relative, kPairedPercent, 1e-9);
}

TEST(StudyIntervals, TheTextSummarySaysTheSameNumbers) {
    const std::string text = gamesim::results::StudySummaryText(gamesim::results::SummariseStudy(Info(), Sample(), 4));
    // Printed to 6 decimals: half a unit of the last one either way.
    auto line = [&text](const std::string& heading, const std::string& label, const Expected& e) {
        const auto n = NumbersOn(text, heading, label);
        ASSERT_GE(n.size(), 3u) << label;  // the paired line ends with its change in per cent
        ExpectInterval(n[0], n[1], n[2], e, 5e-7 + 1e-12);
    };
    line("\ncontrol:", "revenue_per_session ", kControlPerSession);
    line("\ncontrol:", "revenue_per_install ", kControlPerDevice);
    line("\nmore:", "revenue_per_session ", kMorePerSession);
    line("\nmore:", "revenue_per_install ", kMorePerDevice);
    line("\nmore (4 paired devices)", "revenue_per_install ", kPaired);
    const auto perHour = NumbersOn(text, "\ncontrol:", "interstitials_per_play_hour ");
    ASSERT_EQ(perHour.size(), 3u);
    ExpectInterval(perHour[0], perHour[1], perHour[2], kInterstitialsPerHour, 5e-3);
    EXPECT_EQ(NumbersOn(text, "\ncontrol:", "4 devices, 8 sessions,"), std::vector<double>{5.0});
    EXPECT_NE(text.find("  +50.0 % ["), std::string::npos) << text;
}
