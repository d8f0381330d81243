/*
 * Sorts the indices of the usable p-values, not the values, so that each adjusted value goes back
 * to its place in the input. Entries left out keep the default mark.
 */
#include "gamesim/stats/holm.h"

#include <algorithm>
#include <cmath>

namespace gamesim::stats {

HolmAdjustment HolmAdjust(std::span<const std::optional<double>> p, double alpha) {
    HolmAdjustment holm;
    holm.marks.resize(p.size());
    std::vector<size_t> tested;
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] && !std::isnan(*p[i])) tested.push_back(i);
    }
    holm.comparisons = tested.size();
    holm.untested = p.size() - tested.size();
    // Stable, so equal p-values keep their order; their adjusted values come out equal anyway.
    std::stable_sort(tested.begin(), tested.end(), [&](size_t a, size_t b) { return *p[a] < *p[b]; });
    double running = 0.0;
    for (size_t rank = 0; rank < tested.size(); ++rank) {
        const size_t i = tested[rank];
        const double factor = static_cast<double>(tested.size() - rank);
        // For 0.01, 0.03 and 0.04 the products are 0.03, 0.06 and 0.04; the maximum lifts the last
        // to 0.06, so no p-value clears after a smaller one failed.
        running = std::max(running, std::min(1.0, factor * *p[i]));
        holm.marks[i].adjusted = running;
        holm.marks[i].clear = running <= alpha;
    }
    return holm;
}

}  // namespace gamesim::stats
