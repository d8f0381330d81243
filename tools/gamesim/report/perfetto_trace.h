#pragma once
// A session in the Chrome trace-event JSON format, which the Perfetto UI and chrome://tracing
// open: one track per lane of the session page, complete events ("X") for spans (the cover,
// an ad on screen, the gate closed, loads and waits), instant events ("i") for notices,
// analytics events, player actions and check breaches, each with its trace records in
// `args`, and the game clock as a counter.

#include <vector>

#include <nlohmann/json.hpp>

#include "sim/trace/trace.h"

namespace gamesim::report {

// `name`: what to call the session when the trace does not say.
nlohmann::ordered_json PerfettoTrace(const std::vector<sim::TraceRecord>& records, const std::string& name);

}  // namespace gamesim::report
