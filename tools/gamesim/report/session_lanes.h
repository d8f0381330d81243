#pragma once
// A session's trace as lanes over real time, for the pictures: the loading cover, the
// full-screen ads on screen by format with their placement, the banners, the interstitial
// gate and the app-open lock, each format's loads, failures and back-off waits, analytics
// events, player actions and the app's pauses and time scale. Spans have a start and an
// end; ticks are instants. Every mark keeps the indices of the trace records it comes from.

#include <string>
#include <utility>
#include <vector>

#include "sim/trace/trace.h"

namespace gamesim::report {

struct Lane {
    std::string id;     // "cover", "ad:interstitial", "banner:adaptive", "gate", "load:rewarded", ...
    std::string name;   // as the page shows it
    std::string group;  // lanes of one group are drawn together
};

struct Mark {
    std::string lane;
    bool span = false;     // false: a tick at `start`
    double start = 0.0;    // real seconds
    double end = 0.0;      // real seconds; = start for a tick
    std::string type;      // what it is within its lane ("on screen", "loading", "back-off", "failed", ...)
    std::string label;     // the words shown on hover
    std::vector<size_t> records;
};

struct SessionLanes {
    std::vector<Lane> lanes;
    std::vector<Mark> marks;
    // (real seconds, game seconds) where the game clock's pace changes: a pause or time
    // scale 0 is a flat stretch.
    std::vector<std::pair<double, double>> clock;
    double end = 0.0;  // real seconds at the last record

    // The lanes a breach of a check on `record` belongs on.
    static std::string LaneOf(const sim::TraceRecord& record);
    // The marks of one lane, in time order.
    std::vector<const Mark*> MarksOf(const std::string& lane) const;
};

SessionLanes BuildLanes(const std::vector<sim::TraceRecord>& records);

}  // namespace gamesim::report
