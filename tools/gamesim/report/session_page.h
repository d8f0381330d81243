#pragma once
// The session page: one HTML file that shows a session's lanes over real time (game time on
// a second axis where it parts from real time), every mark's trace records on hover, zoom
// and pan on the time axis, the run's summary tables and its session checks, a breach
// marked on its lane where it happened.

#include <string>
#include <vector>

#include "sim/trace/trace.h"

namespace gamesim::report {

// The page of the session `records` hold; empty, with `error` set, when it cannot be made.
// `name`: what to call the session when the trace does not say.
std::string SessionPage(const std::vector<sim::TraceRecord>& records, const std::string& name, std::string& error);

}  // namespace gamesim::report
