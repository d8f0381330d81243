#include "gamesim/stats/spread.h"

#include <cmath>

namespace gamesim::stats {

namespace {
// Rounding leaves a spread of about 1e-16 of the terms; this keeps well clear of it.
constexpr double kRoundingSpread = 1e-12;
}  // namespace

Spread SpreadOf(std::span<const double> values, double scale) {
    Spread s;
    if (values.empty()) return s;
    double sum = 0.0;
    for (double v : values) sum += v;
    const double n = static_cast<double>(values.size());
    s.mean = sum / n;
    if (values.size() < 2) return s;
    double squares = 0.0;
    for (double v : values) squares += (v - s.mean) * (v - s.mean);
    s.sd = std::sqrt(squares / (n - 1));
    if (s.sd <= kRoundingSpread * std::fabs(scale)) {
        s.sd = 0.0;
        s.noVariance = true;
    }
    return s;
}

}  // namespace gamesim::stats
