#pragma once
// One app start of a simulated device: the session host, the game's scene and the recorders
// around it, played on a store the caller keeps; the result is the session's trace and report.

#include <cstdint>
#include <optional>
#include <string>

#include "gamesim/player/play_outcome.h"
#include "gamesim/session/session_report.h"
#include "sim/trace/trace.h"

namespace gamesim {

// Where the session's Android calls go: the stand-in Android runtime, or the stand-in Android
// classes on a real JVM in the process, through the JNI back-end of the Java bridge.
enum class JavaChoice { StandIn, Jvm };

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
    PlayOutcome play;          // the ads its player met and why it ended
};

// Plays `scenario` on `store` (which the caller keeps; a second call on the same store is
// the next app start) and returns its trace and report. With JavaChoice::Jvm it starts the JVM
// when it is not running yet, and throws a JavaException when it cannot.
std::unique_ptr<SessionResult> PlaySession(engine::KeyValueStore& store, const sim::Scenario& scenario,
                                           const SessionSource& source = {}, JavaChoice java = JavaChoice::StandIn);

}  // namespace gamesim
