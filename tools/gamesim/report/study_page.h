#pragma once
// The study page: per variant, revenue and play per install and ads per play-hour as bars
// with their 95 % intervals, each variant's paired difference in revenue per install against
// the first, the distribution of revenue per device (a histogram per variant), the table of
// every metric and the text summary, all from the study's summary model.

#include <string>

#include "gamesim/results/study_summary.h"

namespace gamesim::report {

// The page of a study's summary; empty, with `error` set, when it cannot be made.
std::string StudyPage(const results::StudySummaryModel& model, std::string& error);

}  // namespace gamesim::report
