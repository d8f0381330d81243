#pragma once
// The study page: per variant, revenue per session and ads per session-hour as bars with
// their 95 % intervals, each variant's paired difference in revenue per device against the
// first, the distribution of revenue per device (a histogram per variant) and the summary
// table.

#include <string>

#include "gamesim/results/results_file.h"

namespace gamesim::report {

// The page of what `file` holds; empty, with `error` set, when it cannot be made.
std::string StudyPage(const results::ResultsFile& file, std::string& error);

}  // namespace gamesim::report
