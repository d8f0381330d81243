#pragma once
// One `gamesim run`: reads the scenario, opens the device's store, plays the session and
// prints what happened. Exit codes: 0 done, 1 a check failed under --strict, 2 the scenario
// or the store could not be used (nothing was run and nothing overwritten).

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "gamesim/session_report.h"
#include "sim/trace/trace.h"

namespace gamesim {

// Where the session's Android calls go: the stand-in Android runtime, or the stand-in Android
// classes on a real JVM in the process, through the JNI back-end of the Java bridge.
enum class JavaChoice { StandIn, Jvm };

struct RunOptions {
    std::string scenarioPath;  // empty: the built-in default session
    std::string storePath = ".gamesim/device.db";
    bool fresh = false;
    std::string tracePath;
    std::string summaryJsonPath;
    std::optional<uint64_t> seed;
    std::optional<double> duration;
    bool quiet = false;
    bool strict = false;
    bool colour = false;
    JavaChoice java = JavaChoice::StandIn;
    std::string htmlPath;      // the session page
    std::string perfettoPath;  // the session as Chrome trace-event JSON
};

int RunSession(const RunOptions& options, std::FILE* out, std::FILE* err);

// Where a session came from, for the trace's header and the summary.
struct SessionSource {
    std::string scenarioFile;  // "" for the built-in default session
    std::string store;         // the store's path as given ("" when the caller keeps it in memory)
};

// The program's version, in the trace's header record.
inline constexpr const char* kGamesimVersion = GAMESIM_VERSION;

// What a played session left behind, for tests and benchmarks.
struct SessionResult {
    sim::Trace trace;
    std::unique_ptr<SessionReport> report;
    double realSeconds = 0.0;  // the session's length on the engine's real-time clock
};

// Plays `scenario` on `store` (which the caller keeps; a second call on the same store is
// the next app start) and returns its trace and report. With JavaChoice::Jvm it starts the JVM
// when it is not running yet, and throws a JavaException when it cannot.
std::unique_ptr<SessionResult> PlaySession(engine::KeyValueStore& store, const sim::Scenario& scenario,
                                           const SessionSource& source = {}, JavaChoice java = JavaChoice::StandIn);

}  // namespace gamesim
