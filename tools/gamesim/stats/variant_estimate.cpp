/*
 * Each estimator reduces its metric to a centre, one term per device and the scale of those terms;
 * WithSpread turns these into a standard error and an interval. A mean uses the raw values as its
 * terms, while a ratio uses linearised ones.
 */
#include "gamesim/stats/variant_estimate.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gamesim/stats/distributions.h"
#include "gamesim/stats/spread.h"

namespace gamesim::stats {

namespace {

// The estimate with the interval that the spread of its linearised device terms gives.
VariantEstimate WithSpread(double estimate, std::span<const double> terms, double scale) {
    VariantEstimate e;
    e.devices = terms.size();
    e.estimate = estimate;
    if (e.devices < 2) {
        e.caveat = Caveat::OneDevice;
        return e;
    }
    // Only the sd is used from here: a ratio's terms average zero up to rounding, so the centre
    // must be the estimate passed in.
    const Spread s = SpreadOf(terms, scale);
    const double se = s.sd / std::sqrt(static_cast<double>(e.devices));
    const double half = TQuantile(e.devices - 1) * se;
    e.standardError = se;
    e.interval = Interval{estimate - half, estimate + half};
    // The interval is kept, but with an sd of 0 it has shrunk to the estimate itself.
    if (s.noVariance) e.caveat = Caveat::NoVariance;
    return e;
}

}  // namespace

std::optional<VariantEstimate> EstimateMean(std::span<const double> perDevice) {
    if (perDevice.empty()) return std::nullopt;
    double sum = 0.0, scale = 0.0;
    for (double v : perDevice) {
        sum += v;
        scale = std::max(scale, std::fabs(v));
    }
    return WithSpread(sum / static_cast<double>(perDevice.size()), perDevice, scale);
}

std::optional<VariantEstimate> EstimateRatio(std::span<const RatioTotals> perDevice) {
    if (perDevice.empty()) return std::nullopt;
    double numerators = 0.0, denominators = 0.0;
    for (const RatioTotals& d : perDevice) {
        numerators += d.numerator;
        denominators += d.denominator;
    }
    if (denominators == 0.0) return std::nullopt;
    const double ratio = numerators / denominators;
    const double meanDenominator = denominators / static_cast<double>(perDevice.size());
    std::vector<double> terms;
    terms.reserve(perDevice.size());
    double scale = 0.0;
    for (const RatioTotals& d : perDevice) {
        // Totals of 3 over 1 and 5 over 3 give a ratio of 2 and a mean denominator of 2, so the
        // terms are 0.5 and -0.5.
        terms.push_back((d.numerator - ratio * d.denominator) / meanDenominator);
        // Taken from the parts before they are subtracted, since rounding error follows their size
        // and not that of a difference near zero.
        scale = std::max({scale, std::fabs(d.numerator / meanDenominator), std::fabs(ratio * d.denominator / meanDenominator)});
    }
    return WithSpread(ratio, terms, scale);
}

}  // namespace gamesim::stats
