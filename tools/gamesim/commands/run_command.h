#pragma once
// `gamesim run`: reads the scenario, opens the device's store, plays the session and prints
// what happened. Exit codes: 0 done, 1 a check failed under --strict, 2 the scenario or the
// store could not be used (nothing was run and nothing overwritten).

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "gamesim/session/session_runner.h"

namespace gamesim {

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
    // The process ends as soon as the run returns: what the session kept (its trace and
    // report) is left for the system to take back with the rest of the process instead of
    // being freed piece by piece. Every output is written and closed all the same.
    bool processEndsAfter = false;
};

int RunSession(const RunOptions& options, std::FILE* out, std::FILE* err);

}  // namespace gamesim
