// Feeds arbitrary text to `gamesim report` as a session's trace: read back line by line, the
// records are replayed into the summary and the timeline, drawn as the session page and
// written as a trace-viewer file. None of it may crash, whatever the records hold.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "gamesim/report/perfetto_trace.h"
#include "gamesim/report/session_page.h"
#include "gamesim/report/session_replay.h"
#include "gamesim/report/trace_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<sim::TraceRecord> records;
    for (std::string line; std::getline(in, line);) {
        auto record = gamesim::report::ParseTraceLine(line);
        if (!record) return 0;  // the reader refuses the file
        records.push_back(std::move(*record));
    }
    static std::FILE* null = std::fopen("/dev/null", "w");
    const auto replay = gamesim::report::ReplaySession(records, "fuzz");
    replay->report->PrintTimeline(null, false);
    replay->report->PrintSummary(null, false);
    std::string error;
    (void)gamesim::report::SessionPage(records, "fuzz", error);
    (void)gamesim::report::PerfettoTrace(records, "fuzz").dump();
    return 0;
}
