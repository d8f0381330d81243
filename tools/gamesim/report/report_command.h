#pragma once
// `gamesim report`: reads back what gamesim wrote, a session's trace (JSON Lines) or a
// study's results file (SQLite), prints its summary again and draws its pictures: the
// session or study page (--html) and, for a session, the Chrome trace-event file (--perfetto).
// Exit codes: 0 done, 2 a file that cannot be read or written.
// The same pictures come from `gamesim run` and `gamesim batch` through the functions below.

#include <cstdio>
#include <string>
#include <vector>

#include "gamesim/batch/results_file.h"
#include "sim/trace/trace.h"

namespace gamesim::report {

struct ReportOptions {
    std::string path;  // a trace or a results file
    std::string htmlPath;
    std::string perfettoPath;
    bool quiet = false;  // a trace: print only the summary
};

int RunReport(const ReportOptions& options, std::FILE* out, std::FILE* err);

// Before a session or study is played: false, with `error` set, when a page asked for could
// not be made, so nothing is played for nothing.
bool PicturesCanBeMade(const std::string& htmlPath, std::string& error);

// The pictures of the session `records` hold, to the paths that are not empty.
bool WriteSessionPictures(const std::vector<sim::TraceRecord>& records, const std::string& name, const std::string& htmlPath,
                          const std::string& perfettoPath, std::string& error);
bool WriteStudyPage(const batch::ResultsFile& file, const std::string& htmlPath, std::string& error);

}  // namespace gamesim::report
