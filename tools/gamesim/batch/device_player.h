#pragma once
// Plays one device of a study: under each variant in turn, the device's app starts one after
// another on its own storage in memory (the second start is a returning player), the device's
// UTC clock moving on by the session's length and the hours between starts. The simulated
// remote configuration service remembers the device across its app starts: a fetch that comes
// less than the scenario's throttle time after the last successful one is throttled.
//
// A scripted player plays every app start the study allows; an agent comes back after an app
// start or churns, as its return draw for that start says. With a horizon, app starts that
// would begin after it are not played and a session still going when it ends is cut there.

#include <functional>

#include "gamesim/batch/device_plan.h"
#include "gamesim/batch/study.h"
#include "gamesim/results/session_rows.h"

namespace gamesim::batch {

// The study must have loaded (its draws are valid for every device). `exportAnalytics`: the rows
// also hold, per variant, the analytics export of what the device's SDK received.
results::DeviceRows PlayDevice(const Study& study, int device, bool exportAnalytics = false);

// Told of every app start as it is played: its number (1 for the first), when it started on the
// device's UTC clock, what it left and the row written for it.
using AppStartSeen =
    std::function<void(int session, engine::UtcTime start, const SessionResult& result, const results::SessionRow& row)>;

// One device under one variant, from its plan (which has no error): its rows are added to `rows`.
void PlayVariant(const Study& study, const DevicePlan& plan, int device, const Variant& variant, results::DeviceRows& rows,
                 const AppStartSeen& seen = {});

}  // namespace gamesim::batch
