#pragma once
// One variant's estimate of a metric for the variant tables: a per-install mean, or a
// ratio of sums from device totals (delta method, so that the sessions of one device count
// together), each with its 95 % interval on Student's t at (devices − 1) degrees of freedom.

#include <cstddef>
#include <optional>
#include <span>

#include "gamesim/stats/interval.h"
#include "gamesim/stats/ratio_totals.h"

namespace gamesim::stats {

struct VariantEstimate {
    size_t devices = 0;
    double estimate = 0.0;                // the mean, or the ratio of sums
    std::optional<double> standardError;  // none below two devices
    std::optional<Interval> interval;     // 95 %; none below two devices
    Caveat caveat = Caveat::None;
};

// The mean of one value per device. None for no devices.
std::optional<VariantEstimate> EstimateMean(std::span<const double> perDevice);

// Σ numerator / Σ denominator, its variance that of the linearised device terms
// (numerator − ratio × denominator) / mean denominator. None for no devices or a zero
// denominator sum.
std::optional<VariantEstimate> EstimateRatio(std::span<const RatioTotals> perDevice);

}  // namespace gamesim::stats
