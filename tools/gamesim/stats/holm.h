#pragma once
// Holm's step-down adjustment over the p-values of one summary's comparisons, so that "clear
// of zero" holds for the family at once, not for each comparison alone.
//
// A comparison without a p-value (no variance, or one device) stays without one, is never
// clear, and does not count toward the number of comparisons: it tests nothing, and counting
// it would only make the others' bar stricter. `comparisons` is the count a summary states;
// `untested` is the count of those left out.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace gamesim::stats {

struct HolmMark {
    std::optional<double> adjusted;  // none where the comparison had no p-value
    bool clear = false;              // adjusted p at most alpha
};

struct HolmAdjustment {
    size_t comparisons = 0;
    size_t untested = 0;
    std::vector<HolmMark> marks;  // in the order of the p-values given
};

// Sorted ascending, the i-th of m p-values (from 1) becomes the running maximum of
// min(1, (m − i + 1) p). A NaN counts as no p-value.
HolmAdjustment HolmAdjust(std::span<const std::optional<double>> p, double alpha = 0.05);

}  // namespace gamesim::stats
