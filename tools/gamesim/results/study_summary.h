#pragma once
// The summary of a study's results, as plain text: per variant the devices and sessions
// played, the remote values it was served, revenue per session and per device (mean and 95 %
// interval), interstitial and rewarded ads shown per session-hour, app-open ads per session,
// time behind the loading cover and check breaches; then every variant against the first as a paired difference per
// device, with its 95 % interval. The same rows give the same text, byte for byte.

#include <cstdio>
#include <string>
#include <vector>

#include "gamesim/results/results_file.h"
#include "gamesim/results/session_rows.h"

namespace gamesim::results {

std::string StudySummary(const StudyInfo& info, const std::vector<SessionRow>& sessions);

// A variant's served remote values as the summaries name them:
// `interstitialAd_Interval 40, showRateLevelData "2|5"`, a value drawn per device said so.
std::string RemoteValuesText(const nlohmann::ordered_json& values);

// Mean and half-width of the 95 % interval of the mean (Student's t); 0 wide for one value.
struct Estimate {
    double mean = 0.0;
    double halfWidth = 0.0;
    size_t n = 0;
};
Estimate EstimateMean(const std::vector<double>& values);

}  // namespace gamesim::results
