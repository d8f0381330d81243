/*
 * Sums session rows per variant and per device, then turns the sums into means with intervals. The
 * first loop over the rows fills maps keyed by variant; the next, in the study's order, finishes
 * each variant's figures; the last pairs later variants with the first by device index. The
 * pairing needs the device sums and the first variant's mean, so it runs after both.
 */
#include "gamesim/report/study_figures.h"

#include <map>

#include "gamesim/results/study_summary.h"

namespace gamesim::report {

namespace {

struct Device {
    double revenue = 0.0, hours = 0.0, interstitials = 0.0, rewarded = 0.0;
};

Interval Around(const results::Estimate& e) { return {e.mean, e.mean - e.halfWidth, e.mean + e.halfWidth}; }

// Count per hour over all devices, with the interval of a ratio of means: the spread of
// each device's residual from the ratio.
Interval PerHour(const std::map<int, Device>& devices, double Device::*count) {
    double counts = 0.0, hours = 0.0;
    for (const auto& [index, d] : devices) counts += d.*count, hours += d.hours;
    // No play time gives an all-zero interval instead of a division by zero; this also covers an
    // empty map.
    if (hours <= 0.0) return {};
    const double ratio = counts / hours;
    const double meanHours = hours / static_cast<double>(devices.size());
    std::vector<double> residuals;
    // Two devices with 10 ads in 2 h and 20 in 3 h give a ratio of 6 and 2.5 mean hours, so
    // residuals of -0.8 and 0.8. Residuals sum to zero, so their mean says nothing and just the
    // half width is used.
    for (const auto& [index, d] : devices) residuals.push_back((d.*count - ratio * d.hours) / meanHours);
    const double half = results::EstimateMean(residuals).halfWidth;
    return {ratio, ratio - half, ratio + half};
}

}  // namespace

StudyFigures ComputeStudyFigures(const results::StudyInfo& info, const std::vector<results::SessionRow>& sessions) {
    std::map<std::string, std::map<int, Device>> devices;
    std::map<std::string, VariantFigures> byName;
    std::map<std::string, std::vector<double>> sessionRevenue;
    for (const results::SessionRow& r : sessions) {
        Device& d = devices[r.variant][r.device];
        d.revenue += r.Revenue();
        d.hours += r.duration / 3600.0;
        d.interstitials += r.interstitialShown;
        d.rewarded += r.rewardedShown;
        VariantFigures& v = byName[r.variant];
        ++v.sessions;
        v.hours += r.duration / 3600.0;
        // This and the cover seconds hold sums until the next loop divides them by the session
        // count.
        v.appOpenPerSession += r.appOpenShown;
        v.coverSecondsPerSession += r.coverSeconds;
        v.breaches += r.checkBreaches;
        v.breachedSessions += r.checkBreaches > 0 ? 1 : 0;
        sessionRevenue[r.variant].push_back(r.Revenue());
    }

    StudyFigures figures;
    for (const std::string& name : info.variants) {
        VariantFigures v = byName[name];
        v.name = name;
        const auto& own = devices[name];
        v.devices = static_cast<int>(own.size());
        if (v.sessions > 0) {
            v.appOpenPerSession /= v.sessions;
            v.coverSecondsPerSession /= v.sessions;
        }
        for (const auto& [index, d] : own) v.deviceRevenue.push_back(d.revenue);
        v.revenuePerSession = Around(results::EstimateMean(sessionRevenue[name]));
        v.revenuePerDevice = Around(results::EstimateMean(v.deviceRevenue));
        v.interstitialsPerHour = PerHour(own, &Device::interstitials);
        v.rewardedPerHour = PerHour(own, &Device::rewarded);
        figures.variants.push_back(std::move(v));
    }
    // Returning here also keeps front() below off an empty list.
    if (info.variants.size() < 2) return figures;
    const auto& base = devices[info.variants.front()];
    const double baseMean = figures.variants.front().revenuePerDevice.mean;
    for (size_t i = 1; i < info.variants.size(); ++i) {
        std::vector<double> differences;
        for (const auto& [index, d] : devices[info.variants[i]]) {
            // A device missing from either variant forms no pair, so pairs can be fewer than
            // devices.
            if (auto b = base.find(index); b != base.end()) differences.push_back(d.revenue - b->second.revenue);
        }
        PairedFigures p;
        p.name = info.variants[i];
        p.pairs = static_cast<int>(differences.size());
        p.revenuePerDevice = Around(results::EstimateMean(differences));
        // A mean difference of 0.02 on a base of 0.40 gives 5.
        p.percent = baseMean > 0 ? 100.0 * p.revenuePerDevice.mean / baseMean : 0.0;
        figures.paired.push_back(std::move(p));
    }
    return figures;
}

}  // namespace gamesim::report
