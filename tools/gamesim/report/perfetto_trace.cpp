/*
 * Turns trace records into Chrome trace-event JSON. Lanes, marks and the clock come from
 * BuildLanes, breaches and the scenario name from ReplaySession, both given the same records.
 * Lanes are numbered first, because marks and breaches look up their thread id by lane id.
 */
#include "gamesim/report/perfetto_trace.h"

#include <cmath>
#include <map>

#include "gamesim/report/session_lanes.h"
#include "gamesim/report/session_replay.h"

namespace gamesim::report {

namespace {

using Json = nlohmann::ordered_json;

constexpr int kPid = 1;

// Microseconds, the format's unit, kept to whole nanoseconds.
double Micros(double seconds) { return std::round(seconds * 1e9) / 1e3; }

// The indices have to come from this same `records`: they are used without a range check.
Json Records(const std::vector<size_t>& indices, const std::vector<sim::TraceRecord>& records) {
    Json list = Json::array();
    for (size_t i : indices) list.push_back(records[i].ToJson());
    return list;
}

}  // namespace

Json PerfettoTrace(const std::vector<sim::TraceRecord>& records, const std::string& name) {
    const SessionLanes lanes = BuildLanes(records);
    const auto replay = ReplaySession(records, name);
    Json events = Json::array();
    std::map<std::string, int> tids;
    events.push_back({{"ph", "M"}, {"name", "process_name"}, {"pid", kPid}, {"tid", 0},
                      {"args", {{"name", "gamesim: " + replay->scenario.name}}}});
    for (size_t i = 0; i < lanes.lanes.size(); ++i) {
        const Lane& lane = lanes.lanes[i];
        // Thread id 0 goes with the process name, so lanes count from 1. The same number is the
        // sort index, which keeps the tracks in lane order.
        const int tid = static_cast<int>(i) + 1;
        tids[lane.id] = tid;
        events.push_back({{"ph", "M"}, {"name", "thread_name"}, {"pid", kPid}, {"tid", tid},
                          {"args", {{"name", lane.group + ": " + lane.name}}}});
        events.push_back({{"ph", "M"}, {"name", "thread_sort_index"}, {"pid", kPid}, {"tid", tid}, {"args", {{"sort_index", tid}}}});
    }
    for (const Mark& m : lanes.marks) {
        Json e{{"name", m.type}, {"cat", m.lane}, {"ph", m.span ? "X" : "i"}, {"ts", Micros(m.start)}};
        if (m.span) {
            // Both ends are rounded before subtracting, so the span stops where a mark at that
            // moment starts: 1.5 s to 2 s gives ts 1500000 and dur 500000. An end before the start
            // gives 0.
            e["dur"] = std::max(0.0, Micros(m.end) - Micros(m.start));
        } else {
            // An instant event's scope: "t" keeps it on its own track, while the breaches below
            // use "g", for the whole trace.
            e["s"] = "t";
        }
        e["pid"] = kPid;
        e["tid"] = tids[m.lane];
        e["args"] = {{"what", m.label}, {"records", Records(m.records, records)}};
        events.push_back(std::move(e));
    }
    for (const TimedBreach& b : replay->breaches) {
        events.push_back({{"name", "check failed"}, {"cat", "checks"}, {"ph", "i"}, {"ts", Micros(b.at)}, {"s", "g"},
                          {"pid", kPid}, {"tid", tids[b.lane]},
                          {"args", {{"what", b.text}, {"records", b.record ? Records({*b.record}, records) : Json::array()}}}});
    }
    for (const auto& [rt, t] : lanes.clock) {
        events.push_back({{"name", "game time"}, {"ph", "C"}, {"ts", Micros(rt)}, {"pid", kPid}, {"args", {{"game s", t}}}});
    }
    return {{"traceEvents", std::move(events)}, {"displayTimeUnit", "ms"},
            {"otherData", {{"scenario", replay->scenario.name}, {"session", replay->report->SessionCount()}}}};
}

}  // namespace gamesim::report
