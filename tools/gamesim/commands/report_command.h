#pragma once
// `gamesim report`: reads back what gamesim wrote, a session's trace (JSON Lines) or a
// study's results file (SQLite), prints its summary again and draws its pictures: the
// session or study page (--html) and, for a session, the Chrome trace-event file (--perfetto).
// Exit codes: 0 done, 2 a file that cannot be read or written.

#include <cstdio>
#include <string>

namespace gamesim::report {

struct ReportOptions {
    std::string path;  // a trace or a results file
    std::string htmlPath;
    std::string perfettoPath;
    bool quiet = false;  // a trace: print only the summary
};

int RunReport(const ReportOptions& options, std::FILE* out, std::FILE* err);

}  // namespace gamesim::report
