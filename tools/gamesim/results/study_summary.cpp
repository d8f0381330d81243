#include "gamesim/results/study_summary.h"

#include <cmath>
#include <iterator>
#include <map>
#include <set>

#include <fmt/format.h>


namespace gamesim::results {

namespace {

using Json = nlohmann::ordered_json;

// The 97.5 % quantile of Student's t with `df` degrees of freedom: exact up to 5, then the
// Cornish-Fisher expansion, within 0.06 % of the exact value from 6 on (it is 0.7 % short at
// 3, too far for a study of a handful of devices).
double TQuantile(size_t df) {
    static constexpr double kExact[] = {12.706204736, 4.302652730, 3.182446305, 2.776445105, 2.570581836};
    if (df >= 1 && df <= std::size(kExact)) return kExact[df - 1];
    const double z = 1.959963985;
    const double n = static_cast<double>(df);
    const double z3 = z * z * z, z5 = z3 * z * z, z7 = z5 * z * z;
    return z + (z3 + z) / (4 * n) + (5 * z5 + 16 * z3 + 3 * z) / (96 * n * n) +
           (3 * z7 + 19 * z5 + 17 * z3 - 15 * z) / (384 * n * n * n);
}

// One device under one variant, summed over its app starts.
struct DeviceTotals {
    double revenue = 0.0, revenueInterstitial = 0.0, revenueRewarded = 0.0, revenueAppOpen = 0.0, revenueBanner = 0.0;
    double sessions = 0.0, seconds = 0.0, adSeconds = 0.0, forcedAds = 0.0;
    double interstitials = 0.0, rewarded = 0.0, appOpen = 0.0, bannerImpressions = 0.0, collapsibleShows = 0.0;
    double coverSeconds = 0.0, breaches = 0.0;
    std::set<int> startDays;
};
using Devices = std::map<int, DeviceTotals>;

// How a metric is made of a device's totals: a mean per install of x (times scale), a ratio
// of sums x / y (times scale), or the share of devices with an app start on a day.
struct MetricDefinition {
    enum class Kind { PerInstall, Ratio, Retention };
    const char* name;
    Kind kind;
    double DeviceTotals::*x = nullptr;
    double DeviceTotals::*y = nullptr;
    double scale = 1.0;
    int day = 0;
    int decimals = 3;  // in the text
};

using K = MetricDefinition::Kind;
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

// A retention day is known when the horizon reaches past it; a study without one plays a
// fixed number of app starts, which says nothing of who would have come back.
bool Measurable(const MetricDefinition& metric, const StudyInfo& info) {
    if (metric.kind != K::Retention) return true;
    return info.horizonDays && *info.horizonDays >= metric.day + 1;
}

double Indicator(const DeviceTotals& d, int day) { return d.startDays.count(day) ? 1.0 : 0.0; }

MetricValue Around(double mean, double half, size_t n) { return {mean, mean - half, mean + half, n}; }

// Σx / Σy over `devices`, with each device's residual from it over the mean denominator.
struct RatioParts {
    double ratio = 0.0;
    std::vector<double> residuals;
};
RatioParts Ratio(const std::vector<const DeviceTotals*>& devices, const MetricDefinition& metric) {
    RatioParts parts;
    double xs = 0.0, ys = 0.0;
    for (const DeviceTotals* d : devices) xs += d->*metric.x, ys += d->*metric.y;
    if (ys <= 0.0 || devices.empty()) {
        parts.residuals.assign(devices.size(), 0.0);
        return parts;
    }
    parts.ratio = xs / ys;
    const double meanY = ys / static_cast<double>(devices.size());
    for (const DeviceTotals* d : devices) parts.residuals.push_back((d->*metric.x - parts.ratio * d->*metric.y) / meanY);
    return parts;
}

MetricValue VariantValue(const Devices& devices, const MetricDefinition& metric) {
    std::vector<const DeviceTotals*> all;
    for (const auto& [index, d] : devices) all.push_back(&d);
    if (metric.kind == K::Ratio) {
        const RatioParts parts = Ratio(all, metric);
        return Around(parts.ratio * metric.scale, EstimateMean(parts.residuals).halfWidth * metric.scale, all.size());
    }
    std::vector<double> values;
    for (const DeviceTotals* d : all) values.push_back(metric.kind == K::Retention ? Indicator(*d, metric.day) : d->*metric.x * metric.scale);
    const Estimate e = EstimateMean(values);
    return Around(e.mean, e.halfWidth, e.n);
}

MetricValue PairedValue(const Devices& variant, const Devices& against, const MetricDefinition& metric) {
    std::vector<const DeviceTotals*> mine, theirs;
    for (const auto& [index, d] : variant) {
        if (auto it = against.find(index); it != against.end()) mine.push_back(&d), theirs.push_back(&it->second);
    }
    if (metric.kind == K::Ratio) {
        const RatioParts a = Ratio(mine, metric), b = Ratio(theirs, metric);
        std::vector<double> differences;
        for (size_t i = 0; i < mine.size(); ++i) differences.push_back(a.residuals[i] - b.residuals[i]);
        return Around((a.ratio - b.ratio) * metric.scale, EstimateMean(differences).halfWidth * metric.scale, mine.size());
    }
    std::vector<double> differences;
    for (size_t i = 0; i < mine.size(); ++i) {
        differences.push_back(metric.kind == K::Retention ? Indicator(*mine[i], metric.day) - Indicator(*theirs[i], metric.day)
                                                        : (*mine[i].*metric.x - *theirs[i].*metric.x) * metric.scale);
    }
    const Estimate e = EstimateMean(differences);
    return Around(e.mean, e.halfWidth, e.n);
}

const MetricDefinition& SpecOf(const std::string& name) {
    for (const MetricDefinition& metric : kMetrics) {
        if (name == metric.name) return metric;
    }
    return kMetrics[0];
}

std::string Interval(const MetricValue& v, int decimals) {
    return fmt::format("{:.{}f}  [{:.{}f}, {:.{}f}]", v.mean, decimals, v.low, decimals, v.high, decimals);
}

std::string Unknown(const StudyInfo& info) {
    return info.horizonDays ? fmt::format("-  (past the {}-day horizon)", *info.horizonDays) : std::string("-  (no horizon)");
}

constexpr int kLabelWidth = 34;

}  // namespace

std::string RemoteValuesText(const nlohmann::ordered_json& values) {
    std::string text;
    for (const auto& [key, value] : values.items()) {
        text += text.empty() ? "" : ", ";
        text += key + " " +
                (value.is_null() ? "drawn per device" : value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    }
    return text.empty() ? "none (the game's built-in defaults)" : text;
}

Estimate EstimateMean(const std::vector<double>& values) {
    Estimate e;
    e.n = values.size();
    if (values.empty()) return e;
    double sum = 0.0;
    for (double v : values) sum += v;
    e.mean = sum / static_cast<double>(e.n);
    if (e.n < 2) return e;
    double squares = 0.0;
    for (double v : values) squares += (v - e.mean) * (v - e.mean);
    const double sd = std::sqrt(squares / static_cast<double>(e.n - 1));
    e.halfWidth = TQuantile(e.n - 1) * sd / std::sqrt(static_cast<double>(e.n));
    return e;
}

const std::vector<std::string>& MetricNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const MetricDefinition& metric : kMetrics) all.emplace_back(metric.name);
        return all;
    }();
    return names;
}

const Metric* VariantSummary::Find(const std::string& name) const {
    for (const Metric& m : metrics) {
        if (m.name == name) return &m;
    }
    return nullptr;
}

const Metric* PairedSummary::Find(const std::string& name) const {
    for (const Metric& m : metrics) {
        if (m.name == name) return &m;
    }
    return nullptr;
}

StudySummaryModel SummariseStudy(const StudyInfo& info, const std::vector<SessionRow>& sessions, size_t devicesIn) {
    std::map<std::string, Devices> byVariant;
    std::map<std::string, VariantSummary> counts;
    for (const SessionRow& r : sessions) {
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
        v.breachedSessions += r.checkBreaches > 0 ? 1 : 0;
    }

    StudySummaryModel model;
    model.info = info;
    model.devicesIn = devicesIn;
    for (size_t i = 0; i < info.variants.size(); ++i) {
        const std::string& name = info.variants[i];
        VariantSummary v = counts[name];
        v.name = name;
        if (const auto served = info.remoteValues.find(name); served != info.remoteValues.end()) v.settings = served->second;
        const Devices& devices = byVariant[name];
        v.devices = static_cast<int>(devices.size());
        for (const auto& [index, d] : devices) v.deviceRevenue.push_back(d.revenue);
        for (const MetricDefinition& metric : kMetrics) {
            v.metrics.push_back({metric.name, Measurable(metric, info) ? std::optional(VariantValue(devices, metric)) : std::nullopt});
        }
        model.variants.push_back(std::move(v));
    }
    for (size_t i = 1; i < model.variants.size(); ++i) {
        const VariantSummary& against = model.variants.front();
        PairedSummary p;
        p.variant = model.variants[i].name;
        p.against = against.name;
        const Devices& mine = byVariant[p.variant];
        const Devices& theirs = byVariant[p.against];
        for (const auto& [index, d] : mine) p.pairs += theirs.count(index) ? 1 : 0;
        for (size_t m = 0; m < std::size(kMetrics); ++m) {
            const MetricDefinition& metric = kMetrics[m];
            if (!Measurable(metric, info)) {
                p.metrics.push_back({metric.name, std::nullopt});
                p.relative.emplace_back();
                continue;
            }
            const MetricValue difference = PairedValue(mine, theirs, metric);
            const double base = against.metrics[m].value->mean;
            p.metrics.push_back({metric.name, difference});
            p.relative.push_back(base != 0.0 ? std::optional(100.0 * difference.mean / base) : std::nullopt);
        }
        model.paired.push_back(std::move(p));
    }
    return model;
}

std::optional<StudySummaryModel> SummariseStudy(const ResultsFile& file, std::string& error) {
    const auto sessions = file.Sessions(error);
    if (!sessions) return std::nullopt;
    return SummariseStudy(file.Info(), *sessions, file.CommittedDevices().size());
}

namespace {

// The study text without what may differ between files of one panel.
std::optional<Json> PanelOf(const StudyInfo& info) {
    Json study = Json::parse(info.text, nullptr, false);
    if (!study.is_object()) return std::nullopt;
    study.erase("name");
    study.erase("variants");
    return study;
}

}  // namespace

std::optional<StudySummaryModel> SummariseStudies(const std::vector<const ResultsFile*>& files, std::string& error) {
    if (files.empty()) return std::nullopt;
    const ResultsFile& first = *files.front();
    if (files.size() == 1) return SummariseStudy(first, error);
    StudyInfo info = first.Info();
    const auto panel = PanelOf(info);
    std::vector<SessionRow> sessions;
    std::set<std::string> names;
    for (const ResultsFile* file : files) {
        const StudyInfo& other = file->Info();
        const auto why = [&]() -> std::string {
            if (other.shardCount != 1) return fmt::format("it holds shard {}/{} only (merge the shards first)", other.shardIndex, other.shardCount);
            if (static_cast<int>(file->CommittedDevices().size()) != other.devices) {
                return fmt::format("its batch is not finished ({} of {} devices)", file->CommittedDevices().size(), other.devices);
            }
            if (file == &first) return "";
            if (other.version != info.version) return fmt::format("its rows are of {}, {}'s of {}", other.version, first.Path(), info.version);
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
            if (!names.insert(name).second) {
                error = fmt::format("{}: variant \"{}\" is in an earlier file too", file->Path(), name);
                return std::nullopt;
            }
            if (file != &first) {
                info.variants.push_back(name);
                if (const auto served = other.remoteValues.find(name); served != other.remoteValues.end()) info.remoteValues[name] = served->second;
            }
        }
        auto rows = file->Sessions(error);
        if (!rows) return std::nullopt;
        sessions.insert(sessions.end(), std::make_move_iterator(rows->begin()), std::make_move_iterator(rows->end()));
    }
    return SummariseStudy(info, sessions, first.CommittedDevices().size());
}

std::string StudySummaryText(const StudySummaryModel& model) {
    const StudyInfo& info = model.info;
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
            out += fmt::format("  {:<{}}{}\n", m.name, kLabelWidth, m.value ? Interval(*m.value, SpecOf(m.name).decimals) : Unknown(info));
        }
        out += fmt::format("  {:<{}}{} in {} sessions\n", "check breaches", kLabelWidth, v.breaches, v.breachedSessions);
    }

    if (!model.paired.empty()) {
        const std::string& first = model.paired.front().against;
        out += fmt::format("\npaired against {}: the mean difference (variant minus {}), 95 % interval, and relative to {}\n",
                           first, first, first);
        for (const PairedSummary& p : model.paired) {
            out += fmt::format("\n{} ({} paired devices)\n", p.variant, p.pairs);
            for (size_t m = 0; m < p.metrics.size(); ++m) {
                const Metric& metric = p.metrics[m];
                std::string line = metric.value ? Interval(*metric.value, SpecOf(metric.name).decimals) : Unknown(info);
                if (p.relative[m]) line += fmt::format("  ({:+.1f} %)", *p.relative[m]);
                out += fmt::format("  {:<{}}{}\n", metric.name, kLabelWidth, line);
            }
        }
    }
    return out;
}

Json StudySummaryJson(const StudySummaryModel& model) {
    const StudyInfo& info = model.info;
    Json study = {{"name", info.name},
                  {"hash", info.hash},
                  {"version", info.version},
                  {"seed", info.seed},
                  {"devices", info.devices},
                  {"devices_in", model.devicesIn},
                  {"sessions_per_device", info.sessionsPerDevice > 0 ? Json(info.sessionsPerDevice) : Json()},
                  {"horizon_days", info.horizonDays ? Json(*info.horizonDays) : Json()},
                  {"shard", {{"index", info.shardIndex}, {"count", info.shardCount}}}};
    Json variants = Json::array();
    for (const VariantSummary& v : model.variants) {
        Json settings = v.settings.value_or(Json::object());
        Json metrics = Json::object();
        for (const Metric& m : v.metrics) {
            metrics[m.name] = m.value ? Json{{"mean", m.value->mean}, {"low", m.value->low}, {"high", m.value->high}, {"n", m.value->n}}
                                      : Json();
        }
        variants.push_back({{"name", v.name}, {"settings", std::move(settings)}, {"metrics", std::move(metrics)}});
    }
    Json paired = Json::array();
    for (const PairedSummary& p : model.paired) {
        Json metrics = Json::object();
        for (const Metric& m : p.metrics) {
            metrics[m.name] = m.value ? Json{{"mean", m.value->mean}, {"low", m.value->low}, {"high", m.value->high}} : Json();
        }
        paired.push_back({{"variant", p.variant}, {"against", p.against}, {"metrics", std::move(metrics)}});
    }
    return {{"study", std::move(study)}, {"variants", std::move(variants)}, {"paired", std::move(paired)}};
}

}  // namespace gamesim::results
