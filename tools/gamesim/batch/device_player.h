#pragma once
// Plays one device of a study: under each variant in turn, the device's app starts one after
// another on its own storage in memory (the second start is a returning player), the device's
// UTC clock moving on by the session's length and the hours between starts. The simulated
// remote configuration service remembers the device across its app starts: a fetch that comes
// less than the scenario's throttle time after the last successful one is throttled.

#include "gamesim/results/session_rows.h"
#include "gamesim/batch/study.h"

namespace gamesim::batch {

// The study must have loaded (its draws are valid for every device).
results::DeviceRows PlayDevice(const Study& study, int device);

}  // namespace gamesim::batch
