#pragma once
// The study page, all from the study's summary model. First the answer: every metric of every
// variant against the first, paired by device, with the difference, its unadjusted 95 %
// interval, the relative change and Holm's mark, then what the study could detect and the
// remote values each variant ran with. Then the charts: the paired differences of revenue,
// the guard metric, play and forced ads; the variants' means as bars; revenue against the
// guard metric; revenue per device as one outline per variant. Last, every metric per
// variant and the text summary.

#include <string>

#include "gamesim/results/study_summary.h"

namespace gamesim::report {

// The page of a study's summary; empty, with `error` set, when it cannot be made.
std::string StudyPage(const results::StudySummaryModel& model, std::string& error);

}  // namespace gamesim::report
