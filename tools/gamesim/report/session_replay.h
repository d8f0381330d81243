#pragma once
// A session read back from its trace: the report (timeline, summary and checks) as the run
// printed it, and every breach of a check with the moment and the lane it happened on.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gamesim/session/session_report.h"
#include "sim/scenario/scenario.h"
#include "sim/trace/trace.h"

namespace gamesim::report {

struct TimedBreach {
    std::string text;
    double at = 0.0;  // real seconds
    std::string lane;
    std::optional<size_t> record;  // the record that broke the check; none for checks made at the end
};

struct SessionReplay {
    sim::Scenario scenario;  // the name, seed and expected errors the trace's end record gives
    sim::Trace unused;  // a replayed report writes nothing; it needs a trace all the same
    std::unique_ptr<SessionReport> report;
    std::vector<TimedBreach> breaches;
    bool complete = false;  // the trace ends with its end-of-session record
    std::vector<std::string> unjudged;  // the checks a trace cut short cannot judge

    SessionReplay(const SessionReplay&) = delete;
    SessionReplay& operator=(const SessionReplay&) = delete;
    SessionReplay() = default;
};

// `name`: what to call the session when the trace does not say.
std::unique_ptr<SessionReplay> ReplaySession(const std::vector<sim::TraceRecord>& records, const std::string& name);

}  // namespace gamesim::report
