#pragma once
// Plays a study's devices on worker processes. The engine keeps class-level state per run of
// the app, so each worker is a process of its own (forked from this one, before any app run)
// that plays one device at a time and hands its rows back through a pipe; this process alone
// writes the results. Rows are handed on in the order of `devices`, whichever worker finished
// first, so what is written does not depend on the number of workers.

#include <functional>
#include <string>
#include <vector>

#include "gamesim/batch/session_rows.h"
#include "gamesim/batch/study.h"

namespace gamesim::batch {

struct PoolRun {
    bool ok = true;
    std::string error;
};

// `commit` gets each device's rows in order; when it returns false the run stops (its own
// error is the caller's to report). `played` is told of every device as soon as it is back.
PoolRun PlayOnWorkers(const Study& study, const std::vector<int>& devices, int jobs,
                      const std::function<bool(const DeviceRows&)>& commit,
                      const std::function<void(const DeviceRows&)>& played);

// The processors this process may run on.
int AvailableCores();

}  // namespace gamesim::batch
