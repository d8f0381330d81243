#pragma once
// The numbers the study page draws, per variant: revenue per session and per device, and
// interstitial and rewarded ads per session-hour, each with its 95 % interval; every
// device's revenue; and each variant's paired difference in revenue per device against the
// first variant, with its interval.

#include <string>
#include <vector>

#include "gamesim/results/results_file.h"

namespace gamesim::report {

struct Interval {
    double mean = 0.0, low = 0.0, high = 0.0;
};

struct VariantFigures {
    std::string name;
    int devices = 0;
    int sessions = 0;
    double hours = 0.0;
    Interval revenuePerSession, revenuePerDevice;
    // Ratios of sums over the variant (as the text summary gives them); their intervals
    // come from the spread between devices.
    Interval interstitialsPerHour, rewardedPerHour;
    double appOpenPerSession = 0.0, coverSecondsPerSession = 0.0;
    int breaches = 0, breachedSessions = 0;
    std::vector<double> deviceRevenue;  // by device index
};

struct PairedFigures {
    std::string name;
    int pairs = 0;
    Interval revenuePerDevice;  // variant minus the first, per device
    double percent = 0.0;       // of the first variant's mean revenue per device; 0 when that is 0
};

struct StudyFigures {
    std::vector<VariantFigures> variants;  // in the study's order
    std::vector<PairedFigures> paired;     // every variant after the first
};

StudyFigures ComputeStudyFigures(const results::StudyInfo& info, const std::vector<results::SessionRow>& sessions);

}  // namespace gamesim::report
