#pragma once
// What one device of a study plays: its app starts, each a scenario with the device's draws
// applied, its own seed, and the hours since the previous start. The variant is not part of
// it: every variant plays the same plan.

#include <string>
#include <vector>

#include "gamesim/batch/study.h"
#include "sim/scenario/scenario.h"

namespace gamesim::batch {

struct SessionPlan {
    sim::Scenario scenario;
    double hoursBefore = 0.0;  // since the previous app start ended (0 for the first)
};

struct DevicePlan {
    std::vector<SessionPlan> sessions;  // app starts 1, 2, ...
    std::string error;                  // a draw that is not a valid scenario value
};

DevicePlan PlanDevice(const Study& study, int device);

// The seed of one app start of one device: the same in every variant and every process.
uint64_t SessionSeed(uint64_t studySeed, int device, int session);

}  // namespace gamesim::batch
