#pragma once
// A paired bootstrap of the relative change (variant / control − 1): devices drawn with
// replacement, each with both of its arms, and the percentile interval of the replicates.
// It is the check on the delta method's relative interval in PairedDifference, not what a
// summary prints: a fixed seed gives the same interval on every machine.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "gamesim/stats/interval.h"
#include "gamesim/stats/ratio_totals.h"

namespace gamesim::stats {

struct BootstrapSettings {
    size_t resamples = 4000;
    std::uint64_t seed = 1;
    double level = 0.95;
};

// None for no devices, spans of different lengths, or when no replicate has a nonzero
// control (replicates whose control ratio cannot be formed are dropped).
std::optional<Interval> BootstrapRelativeInterval(std::span<const RatioTotals> control, std::span<const RatioTotals> variant,
                                                  const BootstrapSettings& settings = {});
std::optional<Interval> BootstrapRelativeInterval(std::span<const double> control, std::span<const double> variant,
                                                  const BootstrapSettings& settings = {});

}  // namespace gamesim::stats
