#pragma once
// What a paired study of this size could see: the smallest difference it detects with the
// given power, two-sided, at the level Holm's mark asks of the first comparison
// (alpha / comparisons), and the devices a stated target would need. Both from the paired
// standard deviation measured (PairedDifference::pairedSd), in the t-based form
//   MDE(n) = (t[1 − alpha / (2 × comparisons), n − 1] + t[power, n − 1]) × sd / √n,
// and the devices needed are the smallest n ≥ 2 with MDE(n) ≤ the target. The form treats
// the shifted statistic as a shifted central t and leaves out the far tail. By the noncentral
// t, a difference of MDE(n) is found with power 0.80 from 30 devices at one comparison (0.79
// at ten), 0.79 and 0.77 at 10 devices, 0.79 and 0.73 at 5: a planning figure, a little
// optimistic for the smallest studies.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "gamesim/stats/paired_difference.h"

namespace gamesim::stats {

struct PowerSettings {
    size_t comparisons = 1;
    double alpha = 0.05;
    double power = 0.80;
};

// None below two devices, with no spread (sd ≤ 0), or with settings outside (0, 1).
std::optional<double> MinimumDetectableDifference(double pairedSd, size_t devices, const PowerSettings& settings = {});

// None with no spread, a zero target or settings outside (0, 1); the target's sign is ignored.
std::optional<std::uint64_t> DevicesNeeded(double pairedSd, double difference, const PowerSettings& settings = {});

struct Power {
    std::optional<double> mde;                   // absolute, in the metric's unit
    std::optional<double> mdeRelative;           // as a share of the control's mean
    std::optional<std::uint64_t> devicesNeeded;  // for the target, when one was stated
};

// For one paired metric; the target (if any) is relative to the control's mean, 0.01 for 1 %.
Power PowerOf(const PairedDifference& difference, std::optional<double> relativeTarget,
              const PowerSettings& settings = {});

}  // namespace gamesim::stats
