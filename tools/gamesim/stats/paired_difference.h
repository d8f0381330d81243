#pragma once
// A variant against the control on one metric, paired by device: every device played both,
// with the same draws, so the spread that matters is that of each device's own difference.
//
// Both kinds of metric go through one model. Each arm's estimate is a ratio of sums over
// devices (a per-install metric is the case where every denominator is 1, so the ratio is
// the mean and the difference the mean of the device differences), linearised per device as
// u = (numerator − ratio × denominator) / mean denominator (delta method). Then
//   difference  = variant − control, its variance var(u_variant − u_control) / n, which
//                 carries the covariance of the two arms;
//   relative    = variant / control − 1, its variance var((u_variant − g × u_control) /
//                 control) / n with g = variant / control (the ratio of means);
// both intervals and the p-value on Student's t at (n − 1) degrees of freedom. Intervals are
// 95 % and unadjusted for multiplicity (see holm.h).

#include <cstddef>
#include <optional>
#include <span>

#include "gamesim/stats/interval.h"
#include "gamesim/stats/ratio_totals.h"

namespace gamesim::stats {

struct PairedDifference {
    size_t devices = 0;
    double control = 0.0;     // the control's mean or ratio of sums
    double variant = 0.0;     // the variant's
    double difference = 0.0;  // variant − control
    std::optional<Interval> interval;             // none below two devices
    std::optional<double> relative;               // variant / control − 1; none when control is 0
    std::optional<Interval> relativeInterval;     // none below two devices or without relative
    std::optional<double> p;                      // two-sided; none below two devices or with no variance
    std::optional<double> pairedSd;               // sd across devices of the (linearised) difference, for power
    Caveat caveat = Caveat::None;                 // why p (and perhaps the intervals) are missing
};

// A per-install metric: control[i] and variant[i] are device i's values. None for no
// devices or spans of different lengths.
std::optional<PairedDifference> ComparePairedMeans(std::span<const double> control, std::span<const double> variant);

// A ratio-of-sums metric from device totals, paired the same way. None also when either
// arm's denominators sum to 0.
std::optional<PairedDifference> ComparePairedRatios(std::span<const RatioTotals> control,
                                                    std::span<const RatioTotals> variant);

}  // namespace gamesim::stats
