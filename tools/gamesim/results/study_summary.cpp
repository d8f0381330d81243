/*
 * Turns the rows of app starts into one summary model and writes that model as text or JSON. Rows
 * are first added up per variant and device, and a table of metric definitions then turns each
 * device's totals into a pair of sums for the statistics calls. Each variant gets its own
 * estimates, and each one after the first is also compared with the first over the devices both
 * played. The Holm adjustment must follow all the comparisons, and the power figures must follow
 * Holm, because they use its count. Several files can be joined into one study beforehand,
 * provided they agree on everything but name and variants.
 */
#include "gamesim/results/study_summary.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <fmt/format.h>

#include "gamesim/stats/holm.h"
#include "gamesim/stats/paired_difference.h"
#include "gamesim/stats/power.h"
#include "gamesim/stats/variant_estimate.h"


namespace gamesim::results {

namespace {

using Json = nlohmann::ordered_json;

// One device under one variant, summed over its app starts.
struct DeviceTotals {
    // Every sum is a double, counts included, so that one type of member pointer in the metric
    // table can select whichever it needs.
    double revenue = 0.0, revenueInterstitial = 0.0, revenueRewarded = 0.0, revenueAppOpen = 0.0, revenueBanner = 0.0;
    double sessions = 0.0, seconds = 0.0, adSeconds = 0.0, forcedAds = 0.0;
    double interstitials = 0.0, rewarded = 0.0, appOpen = 0.0, bannerImpressions = 0.0, collapsibleShows = 0.0;
    double coverSeconds = 0.0, breaches = 0.0;
    // A set, so several app starts on one day count once; retention only asks whether a day is in
    // it.
    std::set<int> startDays;
};
using Devices = std::map<int, DeviceTotals>;

// How a metric is made of a device's totals: a mean per install of x (times scale), a ratio
// of sums x / y (times scale), or the share of devices with an app start on a day.
struct MetricDefinition {
    enum class Kind { PerInstall, Ratio, Retention };
    const char* name;
    Kind kind;
    // Which pointers must be set depends on the kind: PerInstall needs x, Ratio needs x and y,
    // Retention neither. TotalsOf dereferences them by kind without a null check, so a new table
    // row has to fill in what its kind uses.
    double DeviceTotals::*x = nullptr;
    double DeviceTotals::*y = nullptr;
    double scale = 1.0;
    // Read for Retention only.
    int day = 0;
    int decimals = 3;  // in the text
};

using K = MetricDefinition::Kind;
// The order here is the order of metrics in the model, the text and the JSON. Scale converts the
// numerator: seconds times 1/60 gives minutes, and 3600 over a denominator in seconds gives a rate
// per hour. The names are also the keys by which a study's guard and detect entries are matched,
// so renaming one changes which entries are recognised.
const MetricDefinition kMetrics[] = {
    {"revenue_per_install", K::PerInstall, &DeviceTotals::revenue, nullptr, 1.0, 0, 6},
    {"revenue_per_install_interstitial", K::PerInstall, &DeviceTotals::revenueInterstitial, nullptr, 1.0, 0, 6},
    {"revenue_per_install_rewarded", K::PerInstall, &DeviceTotals::revenueRewarded, nullptr, 1.0, 0, 6},
    {"revenue_per_install_app_open", K::PerInstall, &DeviceTotals::revenueAppOpen, nullptr, 1.0, 0, 6},
    {"revenue_per_install_banner", K::PerInstall, &DeviceTotals::revenueBanner, nullptr, 1.0, 0, 6},
    {"retention_d1", K::Retention, nullptr, nullptr, 1.0, 1, 3},
    {"retention_d7", K::Retention, nullptr, nullptr, 1.0, 7, 3},
    {"retention_d30", K::Retention, nullptr, nullptr, 1.0, 30, 3},
    {"app_starts_per_install", K::PerInstall, &DeviceTotals::sessions, nullptr, 1.0, 0, 3},
    {"play_minutes_per_install", K::PerInstall, &DeviceTotals::seconds, nullptr, 1.0 / 60.0, 0, 2},
    {"forced_ads_per_play_hour", K::Ratio, &DeviceTotals::forcedAds, &DeviceTotals::seconds, 3600.0, 0, 2},
    {"ad_share_of_play", K::Ratio, &DeviceTotals::adSeconds, &DeviceTotals::seconds, 1.0, 0, 4},
    {"banner_impressions_per_play_hour", K::Ratio, &DeviceTotals::bannerImpressions, &DeviceTotals::seconds, 3600.0, 0, 2},
    {"collapsible_shows_per_play_hour", K::Ratio, &DeviceTotals::collapsibleShows, &DeviceTotals::seconds, 3600.0, 0, 2},
    {"revenue_per_session", K::Ratio, &DeviceTotals::revenue, &DeviceTotals::sessions, 1.0, 0, 6},
    {"interstitials_per_play_hour", K::Ratio, &DeviceTotals::interstitials, &DeviceTotals::seconds, 3600.0, 0, 2},
    {"rewarded_per_play_hour", K::Ratio, &DeviceTotals::rewarded, &DeviceTotals::seconds, 3600.0, 0, 2},
    {"app_open_per_session", K::Ratio, &DeviceTotals::appOpen, &DeviceTotals::sessions, 1.0, 0, 3},
    {"cover_seconds_per_session", K::Ratio, &DeviceTotals::coverSeconds, &DeviceTotals::sessions, 1.0, 0, 2},
    {"interstitials_per_install", K::PerInstall, &DeviceTotals::interstitials, nullptr, 1.0, 0, 3},
    {"rewarded_per_install", K::PerInstall, &DeviceTotals::rewarded, nullptr, 1.0, 0, 3},
    {"app_open_per_install", K::PerInstall, &DeviceTotals::appOpen, nullptr, 1.0, 0, 3},
    {"cover_seconds_per_install", K::PerInstall, &DeviceTotals::coverSeconds, nullptr, 1.0, 0, 2},
    {"check_breaches_per_session", K::Ratio, &DeviceTotals::breaches, &DeviceTotals::sessions, 1.0, 0, 3},
};

// Shared by the Holm adjustment and the power planning. The wording of the headings spells out
// 0.05 itself, so a change here has to be made there too.
constexpr double kHolmLevel = 0.05;

// A retention day is known when the horizon reaches past it; a study without one plays a
// fixed number of app starts, which says nothing of who would have come back.
bool Measurable(const MetricDefinition& metric, const StudyInfo& info) {
    if (metric.kind != K::Retention) return true;
    // The day itself must lie inside the horizon, hence the plus one: retention_d7 needs a horizon
    // of at least 8 days, retention_d1 at least 2.
    return info.horizonDays && *info.horizonDays >= metric.day + 1;
}

// A device's share of the metric as a ratio's two sums. A per-install metric is the ratio
// whose every denominator is 1: its ratio of sums is the mean, and its paired difference the
// mean of the devices' differences, so every metric takes the one path through the
// statistics room. The scale goes on the numerator, so the ratio is in the metric's unit.
stats::RatioTotals TotalsOf(const DeviceTotals& d, const MetricDefinition& metric) {
    switch (metric.kind) {
        // One device gives 1 or 0, so the ratio of sums is the share of devices that came back: 3
        // of 10 devices gives 3 / 10 = 0.3.
        case K::Retention: return {d.startDays.count(metric.day) ? 1.0 : 0.0, 1.0};
        case K::PerInstall: return {d.*metric.x * metric.scale, 1.0};
        // For forced_ads_per_play_hour, 4 ads in 1200 seconds become {4 * 3600, 1200} = {14400,
        // 1200}, a ratio of 12 per hour. The denominator stays unscaled.
        case K::Ratio: return {d.*metric.x * metric.scale, d.*metric.y};
    }
    // Reached by none of the three kinds; it gives the function a return value after the switch.
    return {};
}

// Hands over one pair of sums per device rather than one per app start, since devices are the unit
// the interval is worked out over. The result is empty when no estimate can be made.
std::optional<MetricValue> VariantValue(const Devices& devices, const MetricDefinition& metric) {
    std::vector<stats::RatioTotals> totals;
    for (const auto& [index, d] : devices) totals.push_back(TotalsOf(d, metric));
    const std::optional<stats::VariantEstimate> e = stats::EstimateRatio(totals);
    if (!e) return std::nullopt;
    return MetricValue{e->estimate, e->interval, e->devices, e->caveat};
}

// Joins the two variants on device index. A device played under only one of them is left out, so
// the control and variant values here can differ from the variants' own estimates, which use all
// their devices.
std::optional<PairedValue> Paired(const Devices& variant, const Devices& against, const MetricDefinition& metric) {
    std::vector<stats::RatioTotals> mine, theirs;
    for (const auto& [index, d] : variant) {
        if (auto it = against.find(index); it != against.end()) {
            // Both vectors grow in the same step, so position i in each is the same device; the
            // paired comparison depends on that.
            mine.push_back(TotalsOf(d, metric));
            theirs.push_back(TotalsOf(it->second, metric));
        }
    }
    // The control goes first and the variant second; swapping them would turn the sign of every
    // difference.
    const std::optional<stats::PairedDifference> d = stats::ComparePairedRatios(theirs, mine);
    if (!d) return std::nullopt;
    // pHolm and holmClear keep their defaults here, because they depend on the p-values of all
    // comparisons and are filled in by AdjustForMultiplicity.
    PairedValue v;
    v.control = d->control;
    v.variant = d->variant;
    v.difference = d->difference;
    v.interval = d->interval;
    v.relative = d->relative;
    v.relativeInterval = d->relativeInterval;
    v.p = d->p;
    v.pairedSd = d->pairedSd;
    v.n = d->devices;
    v.caveat = d->caveat;
    return v;
}

// Returns null for a name that is not in the table, which is also how other code tests whether a
// name is a metric at all. The pointer refers to the static table and stays valid.
const MetricDefinition* DefinitionOf(const std::string& name) {
    for (const MetricDefinition& metric : kMetrics) {
        if (name == metric.name) return &metric;
    }
    return nullptr;
}

int Decimals(const std::string& name) {
    const MetricDefinition* metric = DefinitionOf(name);
    return metric ? metric->decimals : 3;
}

// The first entry for the metric wins if it is listed more than once; no entry means no target,
// which is different from a target of 0.
std::optional<double> Target(const StudyInfo& info, const std::string& metric) {
    for (const auto& [name, share] : info.detect) {
        if (name == metric) return share;
    }
    return std::nullopt;
}

// Reads the paired comparisons, the guard and the comparison count, so all three must be in the
// model before the call. It appends to model.power, so a second call on the same model would add
// the figures again.
void AddPower(StudySummaryModel& model) {
    std::vector<std::string> planned = {"revenue_per_install"};
    // Skipped when the guard is revenue itself, which would otherwise be listed twice.
    if (model.guard != planned.front()) planned.push_back(model.guard);
    for (const auto& [name, share] : model.info.detect) {
        // Metrics with a detect target are planned too, each once; names that are not in the table
        // are dropped.
        if (std::find(planned.begin(), planned.end(), name) == planned.end() && DefinitionOf(name)) planned.push_back(name);
    }
    // The count is at least 1 so that the level can be divided by it even when there were no
    // p-values. With 5 comparisons the level is 0.05 / 5 = 0.01.
    const stats::PowerSettings settings{std::max<size_t>(1, model.comparisons), kHolmLevel, 0.80};
    for (const PairedSummary& s : model.paired) {
        for (const std::string& name : planned) {
            PowerFigure figure;
            figure.variant = s.variant;
            figure.metric = name;
            figure.target = Target(model.info, name);
            const PairedMetric* m = s.Find(name);
            // Without a measured spread the figure is still added, with its numbers empty, so the
            // text can say why there is none.
            if (m && m->value && m->value->pairedSd) {
                const PairedValue& v = *m->value;
                figure.mde = stats::MinimumDetectableDifference(*v.pairedSd, v.n, settings);
                // The absolute value keeps the share positive for a negative control. A detectable
                // difference of 0.002 on a control of 0.04 is 0.05, or 5 %; a control of 0 has no
                // share.
                if (figure.mde && v.control != 0.0) figure.mdeRelative = *figure.mde / std::fabs(v.control);
                // The target is a share of the control, so it is turned into the metric's unit
                // first: 0.05 of 0.04 is a difference of 0.002.
                if (figure.target && v.control != 0.0) figure.devicesNeeded = stats::DevicesNeeded(*v.pairedSd, *figure.target * v.control, settings);
            }
            model.power.push_back(std::move(figure));
        }
    }
}

std::string Number(double value, int decimals) { return fmt::format("{:.{}f}", value, decimals); }

// The plus sign is always written for a rise: 0.05 gives "+5.0 %".
std::string Percent(double share) { return fmt::format("{:+.1f} %", 100.0 * share); }

// Four decimals would show a very small p-value as 0.0000, which reads as zero, so it is given as
// a bound instead.
std::string PValue(double p) { return p < 0.0001 ? "<0.0001" : fmt::format("{:.4f}", p); }

std::string IntervalText(const std::optional<stats::Interval>& interval, stats::Caveat caveat, int decimals) {
    if (!interval) return caveat == stats::Caveat::OneDevice ? "n/a (one device)" : "n/a";
    return fmt::format("[{}, {}]", Number(interval->low, decimals), Number(interval->high, decimals));
}

std::string ValueText(const MetricValue& v, int decimals) {
    return Number(v.mean, decimals) + "  " + IntervalText(v.interval, v.caveat, decimals);
}

std::string PairedText(const PairedValue& v, int decimals) {
    std::string line = Number(v.difference, decimals) + "  " + IntervalText(v.interval, v.caveat, decimals);
    if (v.relative) {
        line += "  " + Percent(*v.relative);
        if (v.relativeInterval) line += fmt::format(" [{}, {}]", Percent(v.relativeInterval->low), Percent(v.relativeInterval->high));
    }
    if (v.p) {
        line += fmt::format("  p {}  holm {}{}", PValue(*v.p), v.pHolm ? PValue(*v.pHolm) : "-", v.holmClear ? "  *" : "");
    } else if (v.caveat == stats::Caveat::NoVariance) {
        line += "  no p-value (no variance: every device the same)";
    }
    return line;
}

// Tells apart the two reasons a value is missing: the study's length rules the metric out, or its
// devices gave nothing to work with. A null metric falls through to the second.
std::string Unknown(const StudyInfo& info, const MetricDefinition* metric) {
    if (metric && !Measurable(*metric, info)) {
        return info.horizonDays ? fmt::format("-  (past the {}-day horizon)", *info.horizonDays) : std::string("-  (no horizon)");
    }
    return "-  (no devices, or nothing to divide by)";
}

// A default Json is null, so a missing number keeps its key in the output with a null value.
Json Nullable(const std::optional<double>& v) { return v ? Json(*v) : Json(); }

Json CaveatJson(stats::Caveat caveat) { return caveat == stats::Caveat::None ? Json() : Json(std::string(stats::Describe(caveat))); }

// The longest metric names have 32 characters, which leaves two spaces before the value. The width
// is a minimum, so a name of 34 or more would run straight into its value.
constexpr int kLabelWidth = 34;

}  // namespace

std::string RemoteValuesText(const nlohmann::ordered_json& values) {
    std::string text;
    for (const auto& [key, value] : values.items()) {
        text += text.empty() ? "" : ", ";
        // dump keeps the quotes around strings, so "40" and 40 stay distinguishable. The replace
        // handler matters because the default one throws on invalid UTF-8.
        text += key + " " +
                (value.is_null() ? "drawn per device" : value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    }
    // An empty object means nothing was served; a file that does not say is a case the caller
    // handles by not calling this.
    return text.empty() ? "none (the game's built-in defaults)" : text;
}

const std::vector<std::string>& MetricNames() {
    // Built once, on the first call, and then shared by reference.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const MetricDefinition& metric : kMetrics) all.emplace_back(metric.name);
        return all;
    }();
    return names;
}

// The pointer refers into this summary's own vector, so it must not be kept beyond the summary or
// past a change to its metrics.
const Metric* VariantSummary::Find(const std::string& name) const {
    for (const Metric& m : metrics) {
        if (m.name == name) return &m;
    }
    return nullptr;
}

const PairedMetric* PairedSummary::Find(const std::string& name) const {
    for (const PairedMetric& m : metrics) {
        if (m.name == name) return &m;
    }
    return nullptr;
}

// Makes one pass over the rows for totals, then builds the variants, then the comparisons against
// the first variant, and last the figures that depend on all the comparisons.
StudySummaryModel SummariseStudy(const StudyInfo& info, const std::vector<SessionRow>& sessions, size_t devicesIn) {
    // Ordered maps make the devices come out by index whatever the order of the rows, which fixes
    // the order of deviceRevenue and of the sums handed to the statistics.
    std::map<std::string, Devices> byVariant;
    std::map<std::string, VariantSummary> counts;
    for (const SessionRow& r : sessions) {
        // Indexing creates zeroed totals the first time a device is seen under a variant.
        DeviceTotals& d = byVariant[r.variant][r.device];
        d.revenue += r.Revenue();
        d.revenueInterstitial += r.revenueInterstitial;
        d.revenueRewarded += r.revenueRewarded;
        d.revenueAppOpen += r.revenueAppOpen;
        d.revenueBanner += r.revenueBanner;
        d.sessions += 1.0;
        d.seconds += r.duration;
        d.adSeconds += r.adSeconds;
        d.forcedAds += r.forcedAds;
        d.interstitials += r.interstitialShown;
        d.rewarded += r.rewardedShown;
        d.appOpen += r.appOpenShown;
        d.bannerImpressions += r.bannerImpressions;
        d.collapsibleShows += r.collapsibleShows;
        d.coverSeconds += r.coverSeconds;
        d.breaches += r.checkBreaches;
        d.startDays.insert(r.startDay);
        VariantSummary& v = counts[r.variant];
        ++v.sessions;
        v.playHours += r.duration / 3600.0;
        v.breaches += r.checkBreaches;
        // Counts sessions and not breaches: one session with 3 breaches adds 3 to breaches and 1
        // here.
        v.breachedSessions += r.checkBreaches > 0 ? 1 : 0;
    }

    StudySummaryModel model;
    model.info = info;
    model.devicesIn = devicesIn;
    // A guard that is not a known metric is replaced by the default guard of StudyInfo.
    model.guard = DefinitionOf(info.guard) ? info.guard : StudyInfo{}.guard;
    // The study's list decides which variants appear and in what order. A listed variant without
    // rows still gets an entry with zero counts, and rows of an unlisted one are not summarised.
    for (size_t i = 0; i < info.variants.size(); ++i) {
        const std::string& name = info.variants[i];
        VariantSummary v = counts[name];
        v.name = name;
        if (const auto served = info.remoteValues.find(name); served != info.remoteValues.end()) v.settings = served->second;
        const Devices& devices = byVariant[name];
        v.devices = static_cast<int>(devices.size());
        for (const auto& [index, d] : devices) v.deviceRevenue.push_back(d.revenue);
        for (const MetricDefinition& metric : kMetrics) {
            // An entry is added even when there is no value, so each variant lists the same
            // metrics in the same order.
            v.metrics.push_back({metric.name, Measurable(metric, info) ? VariantValue(devices, metric) : std::nullopt});
        }
        model.variants.push_back(std::move(v));
    }
    // The first variant is the control, so a study with fewer than two variants has no
    // comparisons.
    for (size_t i = 1; i < model.variants.size(); ++i) {
        PairedSummary p;
        p.variant = model.variants[i].name;
        p.against = model.variants.front().name;
        const Devices& mine = byVariant[p.variant];
        const Devices& theirs = byVariant[p.against];
        for (const auto& [index, d] : mine) p.pairs += theirs.count(index) ? 1 : 0;
        for (const MetricDefinition& metric : kMetrics) {
            p.metrics.push_back({metric.name, Measurable(metric, info) ? Paired(mine, theirs, metric) : std::nullopt});
        }
        model.paired.push_back(std::move(p));
    }
    // Has to run before AddPower, which divides its level by the count set here.
    AdjustForMultiplicity({&model});
    AddPower(model);
    return model;
}

// Walks the same models twice in the same order: once to collect the p-values, once to hand the
// results back. With p-values 0.01 and 0.03 and one missing, the family has 2 comparisons, and
// Holm gives 0.01 * 2 = 0.02 and 0.03 * 1 = 0.03, both within 0.05.
void AdjustForMultiplicity(const std::vector<StudySummaryModel*>& models) {
    std::vector<std::optional<double>> p;
    for (const StudySummaryModel* model : models) {
        for (const PairedSummary& s : model->paired) {
            // A missing p-value still takes a slot, which keeps the positions in step with the
            // second walk.
            for (const PairedMetric& m : s.metrics) p.push_back(m.value ? m.value->p : std::nullopt);
        }
    }
    const stats::HolmAdjustment holm = stats::HolmAdjust(p, kHolmLevel);
    size_t i = 0;
    for (StudySummaryModel* model : models) {
        model->comparisons = holm.comparisons;
        for (PairedSummary& s : model->paired) {
            for (PairedMetric& m : s.metrics) {
                // The index must advance before the skip below; otherwise every later mark would
                // land on the wrong metric.
                const stats::HolmMark& mark = holm.marks[i++];
                if (!m.value) continue;
                m.value->pHolm = mark.adjusted;
                m.value->holmClear = mark.clear;
            }
        }
    }
}

std::string PairedLinesText(const PairedSummary& paired, const StudyInfo& info) {
    std::string out = fmt::format("{} ({} paired devices)\n", paired.variant, paired.pairs);
    for (const PairedMetric& m : paired.metrics) {
        out += fmt::format("  {:<{}}{}\n", m.name, kLabelWidth,
                           m.value ? PairedText(*m.value, Decimals(m.name)) : Unknown(info, DefinitionOf(m.name)));
    }
    return out;
}

// The two arms' own values, the spread and the device count of each metric stay out of this JSON;
// only the difference and what is derived from it are written.
Json PairedSummaryJson(const PairedSummary& p) {
    Json metrics = Json::object();
    for (const PairedMetric& m : p.metrics) {
        if (!m.value) {
            metrics[m.name] = Json();
            continue;
        }
        const PairedValue& v = *m.value;
        // Picks one end of an interval, or null when there is no interval.
        auto end = [](const std::optional<stats::Interval>& i, bool low) { return i ? Json(low ? i->low : i->high) : Json(); };
        metrics[m.name] = {{"mean", v.difference},
                           {"low", end(v.interval, true)},
                           {"high", end(v.interval, false)},
                           {"relative", Nullable(v.relative)},
                           {"relative_low", end(v.relativeInterval, true)},
                           {"relative_high", end(v.relativeInterval, false)},
                           {"p", Nullable(v.p)},
                           {"p_holm", Nullable(v.pHolm)},
                           {"holm_clear", v.holmClear},
                           {"caveat", CaveatJson(v.caveat)}};
    }
    return {{"variant", p.variant}, {"against", p.against}, {"pairs", p.pairs}, {"metrics", std::move(metrics)}};
}

std::string PairedHeadingText(const std::string& first, size_t comparisons) {
    return fmt::format("paired against {}, device by device: the difference (variant minus {}) and the change relative to {},\n"
                       "each with its 95 % interval (unadjusted); the two-sided p-value, and Holm's over all {} comparisons\n"
                       "(*: clear of zero, Holm's p at most 0.05)\n",
                       first, first, first, comparisons);
}

// The reader of the rows sets the error; this overload adds nothing to it.
std::optional<StudySummaryModel> SummariseStudy(const ResultsFile& file, std::string& error) {
    const auto sessions = file.Sessions(error);
    if (!sessions) return std::nullopt;
    return SummariseStudy(file.Info(), *sessions, file.CommittedDevices().size());
}

namespace {

// The study text without what may differ between files of one panel.
std::optional<Json> PanelOf(const StudyInfo& info) {
    // Parsing with exceptions off yields a discarded value for malformed text, which is not an
    // object and so gives no panel.
    Json study = Json::parse(info.text, nullptr, false);
    if (!study.is_object()) return std::nullopt;
    // ordered_json compares keys in order, so two studies match only if their remaining keys also
    // stand in the same order.
    study.erase("name");
    study.erase("variants");
    return study;
}

}  // namespace

// Checks and joins the files one at a time and stops at the first that does not fit. The joined
// study keeps the first file's name, hash, guard and targets. An empty list gives no summary and
// leaves the error untouched.
std::optional<StudySummaryModel> SummariseStudies(const std::vector<const ResultsFile*>& files, std::string& error) {
    if (files.empty()) return std::nullopt;
    const ResultsFile& first = *files.front();
    // A single file skips the checks below, so an unfinished or sharded one can still be
    // summarised on its own.
    if (files.size() == 1) return SummariseStudy(first, error);
    // A copy, because the other files' variants and remote values are added to it.
    StudyInfo info = first.Info();
    const auto panel = PanelOf(info);
    std::vector<SessionRow> sessions;
    std::set<std::string> names;
    for (const ResultsFile* file : files) {
        const StudyInfo& other = file->Info();
        // Gives the first reason the file cannot be joined, or an empty string if it can. The
        // shard and completeness checks apply to the first file as well; the rest compare a file
        // with the first.
        const auto why = [&]() -> std::string {
            if (other.shardCount != 1) return fmt::format("it holds shard {}/{} only (merge the shards first)", other.shardIndex, other.shardCount);
            if (static_cast<int>(file->CommittedDevices().size()) != other.devices) {
                return fmt::format("its batch is not finished ({} of {} devices)", file->CommittedDevices().size(), other.devices);
            }
            if (file == &first) return "";
            if (other.version != info.version) return fmt::format("its rows are of {}, {}'s of {}", other.version, first.Path(), info.version);
            // If the first file's study has no readable panel, no other file can be shown to match
            // it, so the join is refused.
            if (!panel || PanelOf(other) != panel || other.scenarioText != info.scenarioText) {
                return fmt::format("it plays another panel than {} (its study differs in more than its name and variants)", first.Path());
            }
            return "";
        }();
        if (!why.empty()) {
            error = file->Path() + ": " + why;
            return std::nullopt;
        }
        for (const std::string& name : other.variants) {
            // Rows are grouped by variant name, so a repeated name would add two sets of app
            // starts into the same device totals. This also catches the same file given twice.
            if (!names.insert(name).second) {
                error = fmt::format("{}: variant \"{}\" is in an earlier file too", file->Path(), name);
                return std::nullopt;
            }
            // The first file's variants are already in the copy; adding them again would double
            // them.
            if (file != &first) {
                info.variants.push_back(name);
                if (const auto served = other.remoteValues.find(name); served != other.remoteValues.end()) info.remoteValues[name] = served->second;
            }
        }
        auto rows = file->Sessions(error);
        if (!rows) return std::nullopt;
        sessions.insert(sessions.end(), std::make_move_iterator(rows->begin()), std::make_move_iterator(rows->end()));
    }
    // Every file has passed as finished and of the same panel, so the first one's device count
    // stands for them all.
    return SummariseStudy(info, sessions, first.CommittedDevices().size());
}

std::string StudySummaryText(const StudySummaryModel& model) {
    const StudyInfo& info = model.info;
    // With a horizon of 30 days and a limit of 200, the heading reads "over 30 days (at most 200
    // app starts)"; without a horizon it reads "x 200 app starts".
    const std::string starts = info.sessionsPerDevice > 0 ? fmt::format("{} app starts", info.sessionsPerDevice) : "";
    const std::string plays = info.horizonDays ? fmt::format("over {} days{}", *info.horizonDays,
                                                             starts.empty() ? "" : " (at most " + starts + ")")
                                               : "x " + starts;
    std::string out = fmt::format("== study \"{}\" ({}): {} devices {}, seed {} ==\n", info.name, info.hash, info.devices, plays, info.seed);
    if (info.shardCount > 1) out += fmt::format("this file holds shard {}/{} only\n", info.shardIndex, info.shardCount);
    out += "means per install (device), per session or per play-hour, with their 95 % intervals; revenue in USD\n";

    for (const VariantSummary& v : model.variants) {
        out += fmt::format("\n{}: {} devices, {} sessions, {:.1f} play-hours\n", v.name, v.devices, v.sessions, v.playHours);
        if (v.settings) out += fmt::format("  {:<{}}{}\n", "remote values served", kLabelWidth, RemoteValuesText(*v.settings));
        for (const Metric& m : v.metrics) {
            out += fmt::format("  {:<{}}{}\n", m.name, kLabelWidth,
                               m.value ? ValueText(*m.value, Decimals(m.name)) : Unknown(info, DefinitionOf(m.name)));
        }
        out += fmt::format("  {:<{}}{} in {} sessions\n", "check breaches", kLabelWidth, v.breaches, v.breachedSessions);
    }

    if (!model.paired.empty()) {
        // All comparisons share one control, so the first entry's name serves the whole heading.
        out += "\n" + PairedHeadingText(model.paired.front().against, model.comparisons);
        for (const PairedSummary& p : model.paired) out += "\n" + PairedLinesText(p, info);
    }

    if (!model.power.empty()) {
        out += fmt::format("\npower, from the paired spread measured: the smallest difference this study detects 80 % of the time\n"
                           "(two-sided, at 0.05 / {} comparisons, the level of Holm's first step)\n",
                           std::max<size_t>(1, model.comparisons));
        std::string variant;
        for (const PowerFigure& f : model.power) {
            // Writes the variant's name when it changes, which relies on AddPower keeping the
            // figures of one variant together.
            if (f.variant != variant) out += (variant = f.variant) + "\n";
            const int decimals = Decimals(f.metric);
            std::string line;
            if (f.mde) {
                line = Number(*f.mde, decimals);
                // Safe to take the front here, as power figures are made only from paired
                // comparisons.
                if (f.mdeRelative) line += fmt::format(" ({:.1f} % of {})", 100.0 * *f.mdeRelative, model.paired.front().against);
            } else {
                const PairedMetric* m = nullptr;
                for (const PairedSummary& p : model.paired) {
                    if (p.variant == f.variant) m = p.Find(f.metric);
                }
                // No detectable difference has three explanations, tested in this order: the
                // metric has no value, there was just one device, or the devices' differences did
                // not vary.
                line = !m || !m->value                               ? Unknown(info, DefinitionOf(f.metric))
                       : m->value->caveat == stats::Caveat::OneDevice ? "n/a (one device)"
                                                                      : "n/a (no variance: every device the same)";
            }
            if (f.target) {
                line += f.devicesNeeded ? fmt::format("; a {:.1f} % difference needs {} devices", 100.0 * *f.target, *f.devicesNeeded)
                                        : fmt::format("; devices needed for {:.1f} %: n/a", 100.0 * *f.target);
            }
            out += fmt::format("  {:<{}}{}\n", f.metric, kLabelWidth, line);
        }
    }
    return out;
}

// Missing values are written as null with their key kept, so the set of keys does not depend on
// the data. A variant's session, play-hour and breach counts are given in the text only.
Json StudySummaryJson(const StudySummaryModel& model) {
    const StudyInfo& info = model.info;
    Json power = Json::array();
    for (const PowerFigure& f : model.power) {
        power.push_back({{"variant", f.variant},
                         {"metric", f.metric},
                         {"mde", Nullable(f.mde)},
                         {"mde_relative", Nullable(f.mdeRelative)},
                         {"target", Nullable(f.target)},
                         {"devices_needed", f.devicesNeeded ? Json(*f.devicesNeeded) : Json()}});
    }
    Json study = {{"name", info.name},
                  {"hash", info.hash},
                  {"version", info.version},
                  {"seed", info.seed},
                  {"devices", info.devices},
                  {"devices_in", model.devicesIn},
                  {"sessions_per_device", info.sessionsPerDevice > 0 ? Json(info.sessionsPerDevice) : Json()},
                  {"horizon_days", info.horizonDays ? Json(*info.horizonDays) : Json()},
                  {"shard", {{"index", info.shardIndex}, {"count", info.shardCount}}},
                  {"comparisons", model.comparisons},
                  {"guard", model.guard},
                  {"power", std::move(power)}};
    Json variants = Json::array();
    for (const VariantSummary& v : model.variants) {
        // Becomes {} when the file does not say what was served, the same as when nothing was
        // served; the text tells the two apart.
        Json settings = v.settings.value_or(Json::object());
        Json metrics = Json::object();
        for (const Metric& m : v.metrics) {
            metrics[m.name] = m.value ? Json{{"mean", m.value->mean}, {"low", Nullable(m.value->Low())}, {"high", Nullable(m.value->High())},
                                             {"n", m.value->n}, {"caveat", CaveatJson(m.value->caveat)}}
                                      : Json();
        }
        variants.push_back({{"name", v.name}, {"settings", std::move(settings)}, {"metrics", std::move(metrics)}});
    }
    Json paired = Json::array();
    for (const PairedSummary& p : model.paired) paired.push_back(PairedSummaryJson(p));
    return {{"study", std::move(study)}, {"variants", std::move(variants)}, {"paired", std::move(paired)}};
}

}  // namespace gamesim::results
