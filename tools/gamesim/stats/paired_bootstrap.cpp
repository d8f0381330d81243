/*
 * Draws device indices with replacement, forms each replicate's relative change from the summed
 * totals, then sorts the replicates and reads a quantile in each tail. One index serves both arms,
 * which keeps a device's control and variant paired. The overload for plain values gives every
 * device a denominator of 1 and takes the same path.
 */
#include "gamesim/stats/paired_bootstrap.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace gamesim::stats {

namespace {

// The quantile of sorted values with linear interpolation between order statistics.
double SortedQuantile(const std::vector<double>& sorted, double q) {
    // Five values and q = 0.3 give 1.2: a fifth of the way from the second value to the third. The
    // vector must not be empty, or size() - 1 wraps; the caller returns before that.
    const double at = q * static_cast<double>(sorted.size() - 1);
    const size_t below = static_cast<size_t>(std::floor(at));
    // At q = 1 there is no value above the last, so the index is held at the end.
    const size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (at - static_cast<double>(below)) * (sorted[above] - sorted[below]);
}

}  // namespace

std::optional<Interval> BootstrapRelativeInterval(std::span<const RatioTotals> control, std::span<const RatioTotals> variant,
                                                  const BootstrapSettings& settings) {
    const size_t n = control.size();
    if (n == 0 || variant.size() != n || settings.resamples == 0) return std::nullopt;
    // The engine's output is fixed by the standard, the library's distributions are not: the
    // device is the draw modulo n, whose bias (n / 2^64) is far below any tolerance.
    std::mt19937_64 engine(settings.seed);
    auto draw = [&] { return static_cast<size_t>(engine() % n); };
    std::vector<double> replicates;
    replicates.reserve(settings.resamples);
    for (size_t r = 0; r < settings.resamples; ++r) {
        double a = 0.0, b = 0.0, c = 0.0, e = 0.0;
        for (size_t k = 0; k < n; ++k) {
            const size_t i = draw();
            a += control[i].numerator;
            b += control[i].denominator;
            c += variant[i].numerator;
            e += variant[i].denominator;
        }
        // Each of the three ends up as a divisor, a through the control's ratio; a zero would put
        // an infinity or a NaN among the values to sort.
        if (b == 0.0 || e == 0.0 || a == 0.0) continue;
        replicates.push_back((c / e) / (a / b) - 1.0);
    }
    if (replicates.empty()) return std::nullopt;
    std::sort(replicates.begin(), replicates.end());
    const double tail = (1.0 - settings.level) / 2.0;
    return Interval{SortedQuantile(replicates, tail), SortedQuantile(replicates, 1.0 - tail)};
}

std::optional<Interval> BootstrapRelativeInterval(std::span<const double> control, std::span<const double> variant,
                                                  const BootstrapSettings& settings) {
    if (control.size() != variant.size()) return std::nullopt;
    std::vector<RatioTotals> c, v;
    for (double x : control) c.push_back({x, 1.0});
    for (double y : variant) v.push_back({y, 1.0});
    return BootstrapRelativeInterval(c, v, settings);
}

}  // namespace gamesim::stats
