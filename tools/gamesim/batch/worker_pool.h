#pragma once
// Plays a study's devices on worker processes. The engine keeps class-level state per run of
// the app, so each worker is a process of its own (forked from this one, before any app run)
// that plays one device at a time and hands its rows back through a pipe; this process alone
// writes the results. Rows are handed on in the order of `devices`, whichever worker finished
// first, so what is written does not depend on the number of workers.

#include <functional>
#include <string>
#include <vector>

#include "gamesim/results/session_rows.h"
#include "gamesim/batch/study.h"

namespace gamesim::batch {

struct PoolRun {
    bool ok = true;
    std::string error;
};

// `commit` gets the devices' rows in order, in groups of one or more (those back and next in
// line), one group at a time on a thread of its own so that a slow disk keeps no worker
// waiting; when it returns false the run stops and nothing more is committed (its own error is
// the caller's to report). Every group given to it has been written by the time this returns.
// `played` is told of every device, on the calling thread, as soon as it is back.
// `exportAnalytics`: each device's rows hold its analytics export too.
PoolRun PlayOnWorkers(const Study& study, const std::vector<int>& devices, int jobs,
                      const std::function<bool(const std::vector<const results::DeviceRows*>&)>& commit,
                      const std::function<void(const results::DeviceRows&)>& played, bool exportAnalytics = false);

// The processors this process may run on.
int AvailableCores();

}  // namespace gamesim::batch
