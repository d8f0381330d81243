/*
 * Works out the smallest detectable difference from a t-based multiplier, and inverts it by search
 * because the degrees of freedom depend on the device count being sought. DevicesNeeded starts
 * below the answer, doubles until a count suffices, then bisects. PowerOf feeds both calculations
 * from one measured comparison.
 */
#include "gamesim/stats/power.h"

#include <cmath>

#include "gamesim/stats/distributions.h"

namespace gamesim::stats {

namespace {

bool Valid(const PowerSettings& s) {
    return s.comparisons >= 1 && s.alpha > 0 && s.alpha < 1 && s.power > 0 && s.power < 1;
}

// MDE(n) / sd.
double Multiplier(std::uint64_t devices, const PowerSettings& s) {
    // Needs at least 2 devices: 1 gives zero degrees of freedom and so NaN, and 0 wraps the
    // unsigned subtraction.
    const double df = static_cast<double>(devices - 1);
    const double level = s.alpha / static_cast<double>(s.comparisons);
    return (StudentTQuantile(df, 1.0 - level / 2.0) + StudentTQuantile(df, s.power)) / std::sqrt(static_cast<double>(devices));
}

}  // namespace

std::optional<double> MinimumDetectableDifference(double pairedSd, size_t devices, const PowerSettings& settings) {
    // The negated comparison turns away a NaN spread as well as zero and negative ones.
    if (devices < 2 || !(pairedSd > 0) || !Valid(settings)) return std::nullopt;
    return Multiplier(devices, settings) * pairedSd;
}

std::optional<std::uint64_t> DevicesNeeded(double pairedSd, double difference, const PowerSettings& settings) {
    const double target = std::fabs(difference);
    if (!(pairedSd > 0) || !(target > 0) || std::isinf(target) || !Valid(settings)) return std::nullopt;
    const double ratio = target / pairedSd;
    auto enough = [&](std::uint64_t n) { return Multiplier(n, settings) <= ratio; };
    // One device is never enough. From 50 % power up t's quantiles lie beyond the normal's, so
    // every n below the normal form's is short too.
    std::uint64_t low = 1;
    if (settings.power >= 0.5) {
        const double level = settings.alpha / static_cast<double>(settings.comparisons);
        // With the defaults and a ratio of 0.5, z is about 2.80 / 0.5 = 5.60 and its square 31.4,
        // so normal is 32 and the search starts with low at 31.
        const double z = (NormalQuantile(1.0 - level / 2.0) + NormalQuantile(settings.power)) / ratio;
        const double normal = std::ceil(z * z);
        // The bound keeps the conversion to an integer in range, and the negation catches NaN too.
        if (!(normal < 1e18)) return std::nullopt;
        if (normal > 2) low = static_cast<std::uint64_t>(normal) - 1;
    }
    std::uint64_t high = low + 1;
    while (!enough(high)) {
        low = high;
        high *= 2;
        if (high > (std::uint64_t{1} << 62)) return std::nullopt;
    }
    // MDE(n) falls with n: bisect for the first n that is enough.
    while (high - low > 1) {
        const std::uint64_t mid = low + (high - low) / 2;
        (enough(mid) ? high : low) = mid;
    }
    return high;
}

Power PowerOf(const PairedDifference& difference, std::optional<double> relativeTarget, const PowerSettings& settings) {
    Power power;
    if (!difference.pairedSd) return power;
    power.mde = MinimumDetectableDifference(*difference.pairedSd, difference.devices, settings);
    if (power.mde && difference.control != 0.0) power.mdeRelative = *power.mde / std::fabs(difference.control);
    if (relativeTarget && difference.control != 0.0) {
        // The target is a share, but DevicesNeeded takes the metric's unit: 0.01 of a control of
        // 20 is 0.2.
        power.devicesNeeded = DevicesNeeded(*difference.pairedSd, *relativeTarget * difference.control, settings);
    }
    return power;
}

}  // namespace gamesim::stats
