#pragma once
// An interval of an estimate, and why an estimate may have none (or no p-value): the
// caveat a summary states beside the number instead of printing a zero width.

#include <string_view>

namespace gamesim::stats {

struct Interval {
    double low = 0.0;
    double high = 0.0;
};

enum class Caveat {
    None,
    // A single device: no spread to measure, so no interval and no p-value.
    OneDevice,
    // Every device gave the same value (to rounding): the interval is the point itself and
    // there is no p-value, since the t statistic is 0/0 or infinite.
    NoVariance,
};

// "" for None, "one device", "no variance: every device the same".
std::string_view Describe(Caveat caveat);

}  // namespace gamesim::stats
