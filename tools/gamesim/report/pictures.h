#pragma once
// The pictures of a session or a study, as `gamesim run`, `batch` and `report` draw them: the
// session or study page (HTML) and a session's Chrome trace-event file.

#include <string>
#include <vector>

#include "gamesim/results/study_summary.h"
#include "sim/trace/trace.h"

namespace gamesim::report {

// Before a session or study is played: false, with `error` set, when a page asked for could
// not be made, so nothing is played for nothing.
bool PicturesCanBeMade(const std::string& htmlPath, std::string& error);

// The pictures of the session `records` hold, to the paths that are not empty.
bool WriteSessionPictures(const std::vector<sim::TraceRecord>& records, const std::string& name, const std::string& htmlPath,
                          const std::string& perfettoPath, std::string& error);
bool WriteStudyPage(const results::StudySummaryModel& model, const std::string& htmlPath, std::string& error);

}  // namespace gamesim::report
