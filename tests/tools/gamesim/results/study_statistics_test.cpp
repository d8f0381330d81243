// The paired statistics of a study's summary on a results file written here, every number
// worked out from the rows by hand (NumPy and SciPy, not this program) and kept as a literal.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "gamesim/results/segment_summary.h"
#include "gamesim/results/study_summary.h"
#include "gamesim/stats/paired_bootstrap.h"
#include "gamesim/commands/batch_command.h"
#include "support/read_and_close.h"

namespace gamesim::results {
namespace {

using Json = nlohmann::ordered_json;

struct Start {
    int day;
    double seconds, revenue;
};

// One device: its app starts under the first and the second variant, and its draws.
struct Device {
    std::vector<Start> control, longer;
    std::string draws = "{}";
};

DeviceRows RowsOf(int index, const Device& d) {
    DeviceRows rows;
    rows.device = index;
    for (const auto& [variant, starts] : {std::pair{"control", &d.control}, std::pair{"longer", &d.longer}}) {
        for (size_t s = 0; s < starts->size(); ++s) {
            SessionRow r;
            r.variant = variant;
            r.device = index;
            r.session = static_cast<int>(s) + 1;
            r.startDay = (*starts)[s].day;
            r.duration = (*starts)[s].seconds;
            r.revenueInterstitial = (*starts)[s].revenue;
            r.endReason = "quit";
            rows.sessions.push_back(r);
        }
        rows.outcomes.push_back({variant, index, d.draws, static_cast<int>(starts->size()), 1, 0, 1});
    }
    return rows;
}

// Five devices over an 8-day horizon; "longer" plays more and earns about 2 cents more on
// every device:
//
//   device  control: (day, seconds, USD) ...                longer
//   0       (0, 600, .02) (7, 300, .01)                     (0, 600, .03) (7, 600, .02)
//   1       (0, 300, .01)                                   (0, 300, .02) (1, 300, .009)
//   2       (0, 1200, .05) (1, 600, .02) (7, 600, .02)      (0, 1200, .06) (1, 600, .03) (7, 600, .021)
//   3       (0, 900, .03)                                   (0, 900, .04) (7, 300, .01)
//   4       (0, 600, 0) (2, 600, .02)                       (0, 600, .01) (2, 600, .02) (7, 300, .01)
const std::vector<Device> kFive = {
    {{{0, 600, .02}, {7, 300, .01}}, {{0, 600, .03}, {7, 600, .02}}, R"({"player.return.base": 0.2, "tier": "low"})"},
    {{{0, 300, .01}}, {{0, 300, .02}, {1, 300, .009}}, R"({"player.return.base": 0.4, "tier": "high"})"},
    {{{0, 1200, .05}, {1, 600, .02}, {7, 600, .02}}, {{0, 1200, .06}, {1, 600, .03}, {7, 600, .021}},
     R"({"player.return.base": 0.6, "tier": "low"})"},
    {{{0, 900, .03}}, {{0, 900, .04}, {7, 300, .01}}, R"({"player.return.base": 0.8, "tier": "high"})"},
    {{{0, 600, 0}, {2, 600, .02}}, {{0, 600, .01}, {2, 600, .02}, {7, 300, .01}}, R"({"player.return.base": 1.0, "tier": "low"})"},
};

class StudyStatistics : public ::testing::Test {
protected:
    StudyStatistics()
        : dir(std::filesystem::temp_directory_path() /
              ("gamesim_statistics_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~StudyStatistics() override { std::filesystem::remove_all(dir); }

    std::string Path(const std::string& name) const { return (dir / name).string(); }

    // `gamesim summary` on the results file, its output kept.
    int Summary(bool json, const std::string& by) {
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        const int code = batch::RunSummary(Path("r.db"), json, out, err, by);
        stdoutText = ReadAndClose(out);
        stderrText = ReadAndClose(err);
        return code;
    }

    // The devices written to a results file of a study with `extra` in its text, and read back.
    std::unique_ptr<ResultsFile> File(const std::vector<Device>& devices, const std::string& extra = "") {
        StudyInfo info;
        info.name = "paired";
        info.text = R"({"name": "paired", "devices": )" + std::to_string(devices.size()) + R"(, "horizon_days": 8)" + extra + "}";
        info.hash = "h";
        info.version = "test";
        info.seed = 1;
        info.devices = static_cast<int>(devices.size());
        info.horizonDays = 8;
        info.variants = {"control", "longer"};
        std::string error;
        auto file = ResultsFile::Create(Path("r.db"), info, error);
        EXPECT_TRUE(file) << error;
        std::vector<DeviceRows> rows;
        for (size_t i = 0; i < devices.size(); ++i) rows.push_back(RowsOf(static_cast<int>(i), devices[i]));
        std::vector<const DeviceRows*> all;
        for (const DeviceRows& r : rows) all.push_back(&r);
        EXPECT_TRUE(file->Commit(all, error)) << error;
        file.reset();
        file = ResultsFile::Open(Path("r.db"), error);
        EXPECT_TRUE(file) << error;
        return file;
    }

    StudySummaryModel Summary(const std::vector<Device>& devices, const std::string& extra = "") {
        std::string error;
        auto model = SummariseStudy(*File(devices, extra), error);
        EXPECT_TRUE(model) << error;
        return model.value_or(StudySummaryModel{});
    }

    std::filesystem::path dir;
    std::string stdoutText, stderrText;
};

// The text summary's line for `metric` after `heading`.
std::string LineOf(const std::string& text, const std::string& heading, const std::string& metric) {
    const size_t at = text.find("  " + metric + " ", text.find(heading));
    if (at == std::string::npos) return "";
    return text.substr(at, text.find('\n', at) - at);
}

TEST_F(StudyStatistics, EachPairedIntervalAndPValueIsTheOneWorkedOutFromTheRows) {
    // Per install, from the device differences d = longer − control and the ratio of means
    // R = ȳ / x̄ with np.cov(x, y):
    //   d ± t[.975, 4] sd(d) / √5, p = 2 P(T4 > |d̄| / (sd / √5)),
    //   var R = (s_y² − 2 R s_xy + R² s_x²) / (5 x̄²), R − 1 ± t √var R.
    // Revenue per session, from the 4 × 4 covariance S of each device's (control revenue,
    // sessions, longer revenue, sessions) = (a, b, c, e), rA = Σa / Σb, rB = Σc / Σe:
    //   var rA = (S_aa − 2 rA S_ab + rA² S_bb) / (5 b̄²), var rB likewise,
    //   cov = (S_ac − rB S_ae − rA S_bc + rA rB S_be) / (5 b̄ ē), var D = var rA + var rB − 2 cov,
    //   g = rB / rA, var g = (var rB − 2 g cov + g² var rA) / rA².
    const struct {
        const char* metric;
        double difference, low, high, relative, relativeLow, relativeHigh, p;
    } cases[] = {
        {"revenue_per_install", 0.02, 0.019122010966914915, 0.02087798903308508, 0.5555555555555556, -0.02235294616978678,
         1.1334640572808978, 3.743758193292481e-07},
        {"retention_d1", 0.2, -0.3552890210395599, 0.75528902103956, 1.0, -3.3899451654254227, 5.389945165425423, 0.373900966300059},
        {"retention_d7", 0.4, -0.280087380658257, 1.0800873806582572, 1.0, -2.104159995509416, 4.104159995509416, 0.17780780835622126},
        {"app_starts_per_install", 0.6, -0.08008738065825705, 1.280087380658257, 1.0 / 3, -0.20591855422039984, 0.8725852208870664,
         0.07048399691021993},
        {"play_minutes_per_install", 4.0, 1.2235548948022013, 6.776445105197799, 0.21052631578947367, -0.10611438683001728,
         0.5271670184089646, 0.01613008990009254},
        {"revenue_per_session", 0.0033333333333333305, -0.0018960136477291362, 0.008562680314395797, 0.16666666666666652,
         -0.1349966138697934, 0.46832994720312643, 0.15147766468336388},
    };
    const StudySummaryModel model = Summary(kFive);
    ASSERT_EQ(model.paired.size(), 1u);
    const Json json = StudySummaryJson(model)["paired"][0]["metrics"];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.metric);
        const PairedMetric* m = model.paired[0].Find(c.metric);
        ASSERT_TRUE(m && m->value && m->value->interval && m->value->relativeInterval && m->value->p);
        const PairedValue& v = *m->value;
        const double tight = 1e-9 * std::max(1.0, std::fabs(c.high));
        EXPECT_EQ(v.n, 5u);
        EXPECT_NEAR(v.difference, c.difference, tight);
        EXPECT_NEAR(v.interval->low, c.low, tight);
        EXPECT_NEAR(v.interval->high, c.high, tight);
        EXPECT_NEAR(*v.relative, c.relative, 1e-9);
        EXPECT_NEAR(v.relativeInterval->low, c.relativeLow, 1e-9);
        EXPECT_NEAR(v.relativeInterval->high, c.relativeHigh, 1e-9);
        EXPECT_NEAR(*v.p, c.p, 1e-9 * c.p);
        // The JSON carries the same numbers under the names the tuner and the page read.
        const Json& j = json[c.metric];
        EXPECT_EQ(j["mean"].get<double>(), v.difference);
        EXPECT_EQ(j["low"].get<double>(), v.interval->low);
        EXPECT_EQ(j["high"].get<double>(), v.interval->high);
        EXPECT_EQ(j["relative"].get<double>(), *v.relative);
        EXPECT_EQ(j["relative_low"].get<double>(), v.relativeInterval->low);
        EXPECT_EQ(j["relative_high"].get<double>(), v.relativeInterval->high);
        EXPECT_EQ(j["p"].get<double>(), *v.p);
    }
    // 30 days lie past the horizon: nothing to pair, not a zero.
    EXPECT_FALSE(model.paired[0].Find("retention_d30")->value);
    EXPECT_TRUE(json["retention_d30"].is_null());
    EXPECT_EQ(LineOf(StudySummaryText(model), "longer (5 paired devices)", "revenue_per_install"),
              "  revenue_per_install               0.020000  [0.019122, 0.020878]  +55.6 % [-2.2 %, +113.3 %]  p <0.0001  holm <0.0001  *");
}

TEST_F(StudyStatistics, HolmMarksTheComparisonsClearOfZeroOverTheWholeSummary) {
    // Seven metrics vary from device to device (revenue counts twice: all of it is
    // interstitial); every other one is the same on every device and tests nothing. Holm's
    // step-down over the seven p-values of the test above: sorted, the i-th (from 0) becomes
    // the running maximum of min(1, (7 − i) p).
    const struct {
        const char* metric;
        double pHolm;
        bool clear;
    } cases[] = {
        {"revenue_per_install", 2.6206307353047364e-06, true},
        {"revenue_per_install_interstitial", 2.6206307353047364e-06, true},
        {"play_minutes_per_install", 0.0806504495004627, false},  // p 0.016 alone, but one of seven
        {"app_starts_per_install", 0.28193598764087974, false},
        {"retention_d1", 0.45443299405009163, false},
        {"retention_d7", 0.45443299405009163, false},
        {"revenue_per_session", 0.45443299405009163, false},
    };
    const StudySummaryModel model = Summary(kFive);
    EXPECT_EQ(model.comparisons, 7u);
    const Json json = StudySummaryJson(model);
    EXPECT_EQ(json["study"]["comparisons"], 7);
    const std::string text = StudySummaryText(model);
    EXPECT_NE(text.find("Holm's over all 7 comparisons"), std::string::npos) << text;
    EXPECT_NE(text.find("95 % interval (unadjusted)"), std::string::npos) << text;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.metric);
        const PairedValue& v = *model.paired[0].Find(c.metric)->value;
        ASSERT_TRUE(v.pHolm);
        EXPECT_NEAR(*v.pHolm, c.pHolm, 1e-9 * c.pHolm);
        EXPECT_EQ(v.holmClear, c.clear);
        EXPECT_EQ(json["paired"][0]["metrics"][c.metric]["holm_clear"], c.clear);
        EXPECT_EQ(LineOf(text, "longer (", c.metric).ends_with("  *"), c.clear) << LineOf(text, "longer (", c.metric);
    }
    // No variance: no p-value, no mark, and the summary says why.
    const PairedValue& none = *model.paired[0].Find("forced_ads_per_play_hour")->value;
    EXPECT_FALSE(none.p);
    EXPECT_FALSE(none.pHolm);
    EXPECT_FALSE(none.holmClear);
    const Json& j = json["paired"][0]["metrics"]["forced_ads_per_play_hour"];
    EXPECT_TRUE(j["p"].is_null());
    EXPECT_TRUE(j["p_holm"].is_null());
    EXPECT_EQ(j["holm_clear"], false);
    EXPECT_EQ(j["caveat"], "no variance: every device the same");
    EXPECT_EQ(LineOf(text, "longer (", "forced_ads_per_play_hour"),
              "  forced_ads_per_play_hour          0.00  [0.00, 0.00]  no p-value (no variance: every device the same)");
}

TEST_F(StudyStatistics, PowerIsTheClosedFormAtTheLevelOfHolmsFirstStep) {
    // mde = (t[1 − 0.05 / (2 × 7), 4] + t[0.8, 4]) sd / √5, sd that of the device differences
    // (0.000707107 USD of revenue, 0.547723 of retention on day 7); the devices needed are
    // the least n with mde(n) at most the target times the control's value, found by walking
    // n up: 6 for 5 % of 0.036 USD (mde(5) = 0.0019000, mde(6) = 0.0015304), and 2343 for
    // 10 % of 0.4 (mde(2342) = 0.0400004, mde(2343) = 0.0399919).
    const StudySummaryModel model =
        Summary(kFive, R"(, "detect": {"revenue_per_install": 0.05, "retention_d7": 0.1})");
    EXPECT_EQ(model.guard, "retention_d7");
    const struct {
        const char* metric;
        double mde, mdeRelative, target;
        std::uint64_t devicesNeeded;
    } cases[] = {
        {"revenue_per_install", 0.0019000466046392122, 0.05277907235108923, 0.05, 6},
        {"retention_d7", 1.4717697713571274, 3.679424428392818, 0.1, 2343},
    };
    ASSERT_EQ(model.power.size(), std::size(cases));
    const Json power = StudySummaryJson(model)["study"]["power"];
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].metric);
        const PowerFigure& f = model.power[i];
        EXPECT_EQ(f.metric, cases[i].metric);
        EXPECT_EQ(f.variant, "longer");
        ASSERT_TRUE(f.mde && f.mdeRelative && f.devicesNeeded);
        EXPECT_NEAR(*f.mde, cases[i].mde, 1e-9 * cases[i].mde);
        EXPECT_NEAR(*f.mdeRelative, cases[i].mdeRelative, 1e-9 * cases[i].mdeRelative);
        EXPECT_EQ(f.target, cases[i].target);
        EXPECT_EQ(*f.devicesNeeded, cases[i].devicesNeeded);
        EXPECT_EQ(power[i]["metric"], cases[i].metric);
        EXPECT_EQ(power[i]["mde"].get<double>(), *f.mde);
        EXPECT_EQ(power[i]["devices_needed"], cases[i].devicesNeeded);
    }
    const std::string text = StudySummaryText(model);
    EXPECT_NE(text.find("at 0.05 / 7 comparisons"), std::string::npos) << text;
    EXPECT_NE(text.find("\nlonger\n  revenue_per_install               0.001900 (5.3 % of control); a 5.0 % difference needs 6 devices\n"),
              std::string::npos)
        << text;

    // Another guard, named by the study, takes the place of day 7.
    const StudySummaryModel play = Summary(kFive, R"(, "guard": "play_minutes_per_install")");
    ASSERT_EQ(play.power.size(), 2u);
    EXPECT_EQ(play.guard, "play_minutes_per_install");
    EXPECT_EQ(play.power[1].metric, "play_minutes_per_install");
    EXPECT_FALSE(play.power[1].devicesNeeded) << "no target stated";
    EXPECT_EQ(StudySummaryJson(play)["study"]["guard"], "play_minutes_per_install");
}

TEST_F(StudyStatistics, OneDeviceHasNoIntervalAnywhereAndSaysSo) {
    const StudySummaryModel model = Summary({kFive[2]}, R"(, "detect": {"revenue_per_install": 0.01})");
    const MetricValue& revenue = *model.variants[0].Find("revenue_per_install")->value;
    EXPECT_NEAR(revenue.mean, 0.09, 1e-15);
    EXPECT_FALSE(revenue.interval);
    const PairedValue& paired = *model.paired[0].Find("revenue_per_install")->value;
    EXPECT_NEAR(paired.difference, 0.021, 1e-15);
    EXPECT_FALSE(paired.interval);
    EXPECT_FALSE(paired.relativeInterval);
    EXPECT_FALSE(paired.p);
    EXPECT_EQ(model.comparisons, 0u);
    ASSERT_FALSE(model.power.empty());
    EXPECT_FALSE(model.power[0].mde);
    EXPECT_FALSE(model.power[0].devicesNeeded);

    const Json json = StudySummaryJson(model);
    for (const Json& j : {json["variants"][0]["metrics"]["revenue_per_install"], json["paired"][0]["metrics"]["revenue_per_install"]}) {
        EXPECT_TRUE(j["low"].is_null()) << j;
        EXPECT_TRUE(j["high"].is_null()) << j;
        EXPECT_EQ(j["caveat"], "one device");
    }
    EXPECT_TRUE(json["paired"][0]["metrics"]["revenue_per_install"]["relative_low"].is_null());
    EXPECT_TRUE(json["study"]["power"][0]["mde"].is_null());

    const std::string text = StudySummaryText(model);
    EXPECT_EQ(LineOf(text, "\ncontrol:", "revenue_per_install"), "  revenue_per_install               0.090000  n/a (one device)");
    EXPECT_EQ(LineOf(text, "longer (1 paired devices)", "revenue_per_install"),
              "  revenue_per_install               0.021000  n/a (one device)  +23.3 %");
    EXPECT_NE(text.find("\nlonger\n  revenue_per_install               n/a (one device); devices needed for 1.0 %: n/a\n"), std::string::npos)
        << text;
}

// The relative interval is the delta method's; on a study of 400 devices, skewed as revenue
// is, a paired bootstrap of the same device totals (4000 resamples, seed 1) agrees with each
// of its bounds within a tenth of its half-width (each bootstrap bound carries about 2 % of
// it in Monte Carlo error).
TEST_F(StudyStatistics, TheRelativeIntervalAgreesWithAPairedBootstrap) {
    std::mt19937_64 engine(5);
    auto uniform = [&] { return static_cast<double>(engine() >> 11) * 0x1.0p-53; };
    std::vector<Device> devices;
    std::vector<stats::RatioTotals> control, longer;
    for (int i = 0; i < 400; ++i) {
        Device d;
        const double rate = 0.01 * std::exp(1.2 * (uniform() - 0.5) + 0.8 * (uniform() - 0.5));  // per session
        const int starts = 1 + static_cast<int>(4 * uniform() * uniform());
        const int more = starts + (uniform() < 0.3 ? 1 : 0);
        double a = 0, c = 0;
        for (int s = 0; s < more; ++s) {
            const double noise = 0.5 + uniform();
            if (s < starts) d.control.push_back({s, 300, rate * noise}), a += rate * noise;
            d.longer.push_back({s, 300, rate * noise * 1.05}), c += rate * noise * 1.05;
        }
        control.push_back({a, static_cast<double>(starts)});
        longer.push_back({c, static_cast<double>(more)});
        devices.push_back(std::move(d));
    }
    const StudySummaryModel model = Summary(devices);
    std::vector<double> perInstallControl, perInstallLonger;
    for (size_t i = 0; i < control.size(); ++i) perInstallControl.push_back(control[i].numerator), perInstallLonger.push_back(longer[i].numerator);
    const struct {
        const char* metric;
        std::optional<stats::Interval> bootstrap;
    } cases[] = {
        {"revenue_per_install", stats::BootstrapRelativeInterval(perInstallControl, perInstallLonger)},
        {"revenue_per_session", stats::BootstrapRelativeInterval(control, longer)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.metric);
        const PairedValue& v = *model.paired[0].Find(c.metric)->value;
        ASSERT_TRUE(v.relativeInterval && c.bootstrap);
        const double half = (v.relativeInterval->high - v.relativeInterval->low) / 2;
        EXPECT_NEAR(c.bootstrap->low, v.relativeInterval->low, 0.1 * half);
        EXPECT_NEAR(c.bootstrap->high, v.relativeInterval->high, 0.1 * half);
    }
}

TEST_F(StudyStatistics, SegmentsPairTheDevicesOfEachValueOrQuartileOfAField) {
    auto file = File(kFive);
    std::string error;
    // Five numbers are more than four values: quartiles of the devices, 0.2 to 0.4 the first.
    const auto byReturn = SummariseBy(*file, "player.return.base", error);
    ASSERT_TRUE(byReturn) << error;
    EXPECT_TRUE(byReturn->quartiles);
    std::vector<std::string> labels;
    std::vector<size_t> devices;
    for (const Segment& s : byReturn->segments) labels.push_back(s.label), devices.push_back(s.summary.devicesIn);
    EXPECT_EQ(labels, (std::vector<std::string>{"[0.2, 0.4]", "(0.4, 0.6]", "(0.6, 0.8]", "(0.8, 1]"}));
    EXPECT_EQ(devices, (std::vector<size_t>{2, 1, 1, 1}));

    // A text field, one segment per value; "high" holds devices 1 and 3, whose revenue
    // differences are 0.019 and 0.020, "low" devices 0, 2 and 4 (0.020, 0.021, 0.020).
    const auto byTier = SummariseBy(*file, "tier", error);
    ASSERT_TRUE(byTier) << error;
    EXPECT_FALSE(byTier->quartiles);
    ASSERT_EQ(byTier->segments.size(), 2u);
    const struct {
        const char* label;
        double difference;
    } tiers[] = {{"\"high\"", 0.0195}, {"\"low\"", 0.061 / 3}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(byTier->segments[i].label, tiers[i].label);
        EXPECT_NEAR(byTier->segments[i].summary.paired[0].Find("revenue_per_install")->value->difference, tiers[i].difference, 1e-15);
    }
    // Holm's family is every segment's comparisons together.
    size_t tested = 0;
    for (const Segment& s : byTier->segments) {
        for (const PairedMetric& m : s.summary.paired[0].metrics) tested += m.value && m.value->p ? 1 : 0;
    }
    EXPECT_EQ(byTier->comparisons, tested);
    EXPECT_EQ(byTier->segments[0].summary.comparisons, tested);
    const std::string text = SegmentedSummaryText(*byTier);
    EXPECT_NE(text.find("\ntier \"low\": 3 devices\nlonger (3 paired devices)\n"), std::string::npos) << text;
    EXPECT_EQ(SegmentedSummaryJson(*byTier)["segments"][1]["paired"][0]["metrics"]["revenue_per_install"]["mean"].get<double>(),
              byTier->segments[1].summary.paired[0].Find("revenue_per_install")->value->difference);

    // A field the devices were not drawn is refused, naming those they were.
    file.reset();
    EXPECT_EQ(Summary(false, "device.screen.dpi"), 2);
    EXPECT_EQ(stderrText, "gamesim: " + Path("r.db") +
                              ": --by device.screen.dpi: no such population field (the fields drawn per device: player.return.base, tier)\n");
    EXPECT_TRUE(stdoutText.empty());
    EXPECT_EQ(Summary(true, "tier"), 0) << stderrText;
    EXPECT_EQ(Json::parse(stdoutText)["by"], "tier");
}

}  // namespace
}  // namespace gamesim::results
