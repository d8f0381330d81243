/*
 * Sums each arm into a ratio, turns every device into one linearised term per arm, and takes the
 * spread of the per-device differences for the interval and the p-value. The relative interval
 * reuses those terms, weighting the control's by the ratio of the two estimates. The result is
 * filled in stages, so an early return leaves the later fields empty.
 */
#include "gamesim/stats/paired_difference.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gamesim/stats/distributions.h"
#include "gamesim/stats/spread.h"

namespace gamesim::stats {

std::optional<PairedDifference> ComparePairedRatios(std::span<const RatioTotals> control,
                                                    std::span<const RatioTotals> variant) {
    const size_t n = control.size();
    if (n == 0 || variant.size() != n) return std::nullopt;
    double controlNumerators = 0.0, controlDenominators = 0.0, variantNumerators = 0.0, variantDenominators = 0.0;
    for (size_t i = 0; i < n; ++i) {
        controlNumerators += control[i].numerator;
        controlDenominators += control[i].denominator;
        variantNumerators += variant[i].numerator;
        variantDenominators += variant[i].denominator;
    }
    if (controlDenominators == 0.0 || variantDenominators == 0.0) return std::nullopt;

    PairedDifference d;
    d.devices = n;
    d.control = controlNumerators / controlDenominators;
    d.variant = variantNumerators / variantDenominators;
    d.difference = d.variant - d.control;
    if (d.control != 0.0) d.relative = d.variant / d.control - 1.0;
    if (n < 2) {
        d.caveat = Caveat::OneDevice;
        return d;
    }

    const double devices = static_cast<double>(n);
    const double controlMean = controlDenominators / devices, variantMean = variantDenominators / devices;
    std::vector<double> u(n), v(n), differences(n);
    double scale = 0.0;
    for (size_t i = 0; i < n; ++i) {
        // The parts stay apart because scale needs their sizes before they cancel. With numerators
        // 2 and 6 over denominators of 1 the ratio is 4, and u becomes -2 and 2.
        const double a = control[i].numerator / controlMean, b = d.control * control[i].denominator / controlMean;
        const double c = variant[i].numerator / variantMean, e = d.variant * variant[i].denominator / variantMean;
        u[i] = a - b;
        v[i] = c - e;
        differences[i] = v[i] - u[i];
        scale = std::max({scale, std::fabs(a), std::fabs(b), std::fabs(c), std::fabs(e)});
    }

    const double t = TQuantile(n - 1);
    const double root = std::sqrt(devices);
    // Within each arm the terms sum to zero up to rounding, so they give only the width; the
    // centre has to come from d.difference.
    const Spread spread = SpreadOf(differences, scale);
    const double se = spread.sd / root;
    d.pairedSd = spread.sd;
    d.interval = Interval{d.difference - t * se, d.difference + t * se};
    if (spread.noVariance) {
        d.caveat = Caveat::NoVariance;
    } else {
        // Here the spread has exceeded a bound that is at least zero, so se is not zero.
        d.p = StudentTTwoSidedP(devices - 1, d.difference / se);
    }

    if (d.relative) {
        const double g = d.variant / d.control;
        std::vector<double> w(n);
        // A device's first-order effect on variant / control: with control 4, g 1.5, v 1 and u 2
        // it is (1 - 3) / 4 = -0.5.
        for (size_t i = 0; i < n; ++i) w[i] = (v[i] - g * u[i]) / d.control;
        // The scale goes through the same weighting and division as the terms, so the rounding
        // test stays in proportion to them.
        const double relativeSe = SpreadOf(w, scale * (1.0 + std::fabs(g)) / std::fabs(d.control)).sd / root;
        d.relativeInterval = Interval{*d.relative - t * relativeSe, *d.relative + t * relativeSe};
    }
    return d;
}

std::optional<PairedDifference> ComparePairedMeans(std::span<const double> control, std::span<const double> variant) {
    if (control.size() != variant.size()) return std::nullopt;
    std::vector<RatioTotals> c, v;
    c.reserve(control.size());
    v.reserve(variant.size());
    for (double x : control) c.push_back({x, 1.0});
    for (double y : variant) v.push_back({y, 1.0});
    return ComparePairedRatios(c, v);
}

}  // namespace gamesim::stats
