#pragma once
// One device's totals of a ratio-of-sums metric under one variant: revenue and sessions for
// revenue per session, forced ads and play-hours for forced ads per play-hour, and so on.
// The metric is the sum of numerators over the sum of denominators across devices.

namespace gamesim::stats {

struct RatioTotals {
    double numerator = 0.0;
    double denominator = 0.0;
};

}  // namespace gamesim::stats
