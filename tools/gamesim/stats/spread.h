#pragma once
// The mean and sample standard deviation (n − 1) of a series of per-device values, with
// "no variance" decided against the size of the terms the values came from: a spread
// within rounding of that size is none at all, so a metric every device shares never gets
// a p-value of 0 from the last bits of a subtraction.

#include <span>

namespace gamesim::stats {

struct Spread {
    double mean = 0.0;
    double sd = 0.0;  // 0 when noVariance, and for fewer than two values
    bool noVariance = false;
};

// `scale`: the largest magnitude among the terms each value was computed from.
Spread SpreadOf(std::span<const double> values, double scale);

}  // namespace gamesim::stats
