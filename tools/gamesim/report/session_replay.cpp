#include "gamesim/report/session_replay.h"

#include "gamesim/report/session_lanes.h"

namespace gamesim::report {

std::unique_ptr<SessionReplay> ReplaySession(const std::vector<sim::TraceRecord>& records, const std::string& name) {
    auto replay = std::make_unique<SessionReplay>();
    replay->scenario.name = name;
    for (const auto& r : records) {
        if (r.kind != "session" || r.fields.value("event", "") != "end") continue;
        replay->complete = true;
        replay->scenario.name = r.fields.value("scenario", name);
        replay->scenario.seed = r.fields.value("seed", uint64_t{0});
        replay->scenario.expectErrors = r.fields.value("expect_errors", false);
    }
    replay->report = std::make_unique<SessionReport>(replay->scenario);
    SessionReport& report = *replay->report;

    // A check breaks on the record that breaks it: watch both lists grow record by record.
    std::vector<TimedBreach> own, checks;
    const double end = records.empty() ? 0.0 : records.back().rt;
    for (size_t i = 0; i < records.size(); ++i) {
        const sim::TraceRecord& r = records[i];
        const bool last = r.kind == "session";
        const size_t before = report.Breaches().size();
        report.Replay(r);
        if (last) break;
        for (size_t n = before; n < report.Breaches().size(); ++n) own.push_back({report.Breaches()[n], r.rt, SessionLanes::LaneOf(r), i});
        const auto found = report.Checks().Breaches();
        for (size_t n = checks.size(); n < found.size(); ++n) checks.push_back({found[n], r.rt, SessionLanes::LaneOf(r), i});
    }
    if (!replay->complete) {
        // A trace cut short: end the session where the trace ends, so the checks made at the
        // end still run.
        sim::TraceRecord ending;
        ending.kind = "session";
        if (!records.empty()) ending.rt = records.back().rt, ending.t = records.back().t, ending.frame = records.back().frame;
        ending.fields = {{"event", "end"}};
        report.Replay(ending);
    }
    // Breaches() is the report's own, then the checks' (some of them made only at the end).
    const auto& all = report.Breaches();
    for (size_t n = 0; n < all.size(); ++n) {
        if (n < own.size()) {
            replay->breaches.push_back(own[n]);
        } else if (n - own.size() < checks.size()) {
            replay->breaches.push_back(checks[n - own.size()]);
        } else {
            replay->breaches.push_back({all[n], end, "checks", std::nullopt});
        }
    }
    return replay;
}

}  // namespace gamesim::report
