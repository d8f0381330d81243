#include "gamesim/report/session_replay.h"

#include <map>

#include "gamesim/session/record_fields.h"
#include "gamesim/report/session_lanes.h"

namespace gamesim::report {

std::unique_ptr<SessionReplay> ReplaySession(const std::vector<sim::TraceRecord>& records, const std::string& name) {
    auto replay = std::make_unique<SessionReplay>();
    replay->scenario.name = name;
    std::string file;
    int session = 0;
    for (const auto& r : records) {
        if (r.kind == "header") {
            file = FieldOr(r.fields, "file", "");
            session = FieldOr(r.fields, "session", 0);
        }
        if (r.kind != "session" || FieldOr(r.fields, "event", "") != "end") continue;
        replay->complete = true;
        replay->scenario.name = FieldOr(r.fields, "scenario", name);
        replay->scenario.seed = FieldOr(r.fields, "seed", uint64_t{0});
        replay->scenario.expectErrors = FieldOr(r.fields, "expect_errors", false);
        session = FieldOr(r.fields, "session", session);
    }
    replay->report = std::make_unique<SessionReport>(replay->scenario, replay->unused, file, session);
    SessionReport& report = *replay->report;

    // A check breaks on the record that breaks it: watch the breaches grow record by record
    // (the summary lists them by check, so a new one is any text seen more often than before).
    std::map<std::string, size_t> seen;
    std::vector<TimedBreach> timed;
    auto note = [&](const std::vector<std::string>& now, double at, const std::string& lane, std::optional<size_t> index) {
        std::map<std::string, size_t> counts;
        for (const auto& text : now) {
            if (++counts[text] > seen[text]) {
                seen[text] = counts[text];
                timed.push_back({text, at, lane, index});
            }
        }
    };
    const double end = records.empty() ? 0.0 : records.back().rt;
    for (size_t i = 0; i < records.size(); ++i) {
        const sim::TraceRecord& r = records[i];
        const bool last = r.kind == "session";
        report.Replay(r);
        if (last) break;
        note(report.Breaches(), r.rt, SessionLanes::LaneOf(r), i);
        note(report.Checks().Breaches(), r.rt, SessionLanes::LaneOf(r), i);
    }
    if (!replay->complete) {
        // A trace cut short: end the session where the trace ends, for the summary's numbers; the
        // checks that need the real end are left unjudged.
        sim::TraceRecord ending;
        ending.kind = "session";
        if (!records.empty()) ending.rt = records.back().rt, ending.t = records.back().t, ending.frame = records.back().frame;
        ending.fields = {{"event", "end"}};
        report.Replay(ending);
        replay->unjudged = report.LeaveEndChecksUnjudged();
    }
    // The rest are made only at the end of the session.
    note(report.Breaches(), end, "checks", std::nullopt);
    for (const auto& text : report.Breaches()) {
        for (const auto& b : timed) {
            if (b.text == text) {
                replay->breaches.push_back(b);
                break;
            }
        }
    }
    return replay;
}

}  // namespace gamesim::report
