#include "gamesim/results/study_summary.h"

#include <cmath>
#include <iterator>
#include <map>

#include <fmt/format.h>

namespace gamesim::results {

namespace {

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
    double revenue = 0.0;
    double interstitials = 0.0;
    double rewarded = 0.0;
    double appOpen = 0.0;
    double coverSeconds = 0.0;
};

struct VariantTotals {
    std::map<int, DeviceTotals> devices;
    std::vector<double> sessionRevenue;
    double seconds = 0.0;
    double interstitials = 0.0, rewarded = 0.0, appOpen = 0.0, coverSeconds = 0.0;
    int breaches = 0, breachedSessions = 0;
};

std::string Interval(const Estimate& e, int decimals) {
    return fmt::format("{:.{}f}  [{:.{}f}, {:.{}f}]", e.mean, decimals, e.mean - e.halfWidth, decimals, e.mean + e.halfWidth,
                       decimals);
}

std::string PerHour(double count, double seconds) {
    return seconds > 0 ? fmt::format("{:.2f}", count / (seconds / 3600.0)) : "-";
}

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

std::string StudySummary(const StudyInfo& info, const std::vector<SessionRow>& sessions) {
    std::map<std::string, VariantTotals> totals;
    for (const SessionRow& r : sessions) {
        VariantTotals& v = totals[r.variant];
        DeviceTotals& d = v.devices[r.device];
        d.revenue += r.Revenue();
        d.interstitials += r.interstitialShown;
        d.rewarded += r.rewardedShown;
        d.appOpen += r.appOpenShown;
        d.coverSeconds += r.coverSeconds;
        v.sessionRevenue.push_back(r.Revenue());
        v.seconds += r.duration;
        v.interstitials += r.interstitialShown;
        v.rewarded += r.rewardedShown;
        v.appOpen += r.appOpenShown;
        v.coverSeconds += r.coverSeconds;
        v.breaches += r.checkBreaches;
        v.breachedSessions += r.checkBreaches > 0 ? 1 : 0;
    }

    std::string out = fmt::format("== study \"{}\" ({}): {} devices x {} app starts, seed {} ==\n", info.name,
                                  info.hash, info.devices, info.sessionsPerDevice, info.seed);
    if (info.shardCount > 1) out += fmt::format("this file holds shard {}/{} only\n", info.shardIndex, info.shardCount);
    out += "means per session or per device, with their 95 % intervals; revenue in USD\n";

    for (const std::string& name : info.variants) {
        const VariantTotals& v = totals[name];
        const size_t n = v.sessionRevenue.size();
        std::vector<double> perDevice;
        for (const auto& [device, d] : v.devices) perDevice.push_back(d.revenue);
        out += fmt::format("\n{}: {} devices, {} sessions, {:.1f} session-hours\n", name, v.devices.size(), n, v.seconds / 3600.0);
        if (const auto served = info.remoteValues.find(name); served != info.remoteValues.end()) {
            out += fmt::format("  remote values served       {}\n", RemoteValuesText(served->second));
        }
        out += fmt::format("  revenue per session        {}\n", Interval(EstimateMean(v.sessionRevenue), 6));
        out += fmt::format("  revenue per device         {}\n", Interval(EstimateMean(perDevice), 6));
        out += fmt::format("  interstitials shown        {} per session-hour\n", PerHour(v.interstitials, v.seconds));
        out += fmt::format("  rewarded ads shown         {} per session-hour\n", PerHour(v.rewarded, v.seconds));
        out += fmt::format("  app-open ads               {:.3f} per session\n", n ? v.appOpen / static_cast<double>(n) : 0.0);
        out += fmt::format("  behind the loading cover   {:.2f} s per session\n", n ? v.coverSeconds / static_cast<double>(n) : 0.0);
        out += fmt::format("  check breaches             {} in {} sessions\n", v.breaches, v.breachedSessions);
    }

    if (info.variants.size() > 1) {
        const std::string& first = info.variants.front();
        const VariantTotals& base = totals[first];
        out += fmt::format("\npaired against {}: the mean difference per device (variant minus {}), 95 % interval\n", first, first);
        for (size_t i = 1; i < info.variants.size(); ++i) {
            const VariantTotals& v = totals[info.variants[i]];
            std::vector<double> revenue, interstitials, rewarded, appOpen, cover;
            for (const auto& [device, d] : v.devices) {
                auto it = base.devices.find(device);
                if (it == base.devices.end()) continue;
                const DeviceTotals& b = it->second;
                revenue.push_back(d.revenue - b.revenue);
                interstitials.push_back(d.interstitials - b.interstitials);
                rewarded.push_back(d.rewarded - b.rewarded);
                appOpen.push_back(d.appOpen - b.appOpen);
                cover.push_back(d.coverSeconds - b.coverSeconds);
            }
            double baseRevenue = 0.0;
            for (const auto& [device, b] : base.devices) baseRevenue += b.revenue;
            baseRevenue /= base.devices.empty() ? 1.0 : static_cast<double>(base.devices.size());
            const Estimate r = EstimateMean(revenue);
            out += fmt::format("\n{} ({} paired devices)\n", info.variants[i], revenue.size());
            out += fmt::format("  revenue per device         {}", Interval(r, 6));
            out += baseRevenue > 0 ? fmt::format("  ({:+.1f} %)\n", 100.0 * r.mean / baseRevenue) : "\n";
            out += fmt::format("  interstitials per device   {}\n", Interval(EstimateMean(interstitials), 3));
            out += fmt::format("  rewarded ads per device    {}\n", Interval(EstimateMean(rewarded), 3));
            out += fmt::format("  app-open ads per device    {}\n", Interval(EstimateMean(appOpen), 3));
            out += fmt::format("  cover seconds per device   {}\n", Interval(EstimateMean(cover), 2));
        }
    }
    return out;
}

}  // namespace gamesim::results
