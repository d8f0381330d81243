#pragma once
// What one device of a study plays: the scenario its draws make, and each of its app starts,
// planned one at a time (a device with a horizon plays as many as its player comes back for):
// the scenario with what is drawn per app start, its own seed, and the hours since the
// previous start. The variant is not part of it: every variant plays the same plan.

#include <string>

#include <nlohmann/json.hpp>

#include "gamesim/batch/study.h"
#include "sim/scenario/scenario.h"

namespace gamesim::batch {

struct DevicePlan {
    // The drawn value of every population field drawn per device, by its dotted path, in the
    // study's order.
    nlohmann::ordered_json draws = nlohmann::ordered_json::object();
    sim::Scenario scenario;  // the study's base scenario with the draws applied
    int segment = -1;        // the study's segment the device fell in (none: -1)
    std::string error;       // a draw that is not a valid scenario value
};

struct SessionPlan {
    sim::Scenario scenario;
    double hoursBefore = 0.0;  // since the previous app start ended (0 for the first)
};

DevicePlan PlanDevice(const Study& study, int device);
// The device with draws made before (as a results file holds them) instead of its own.
DevicePlan PlanDevice(const Study& study, int device, const nlohmann::json& draws);

// App start `session` (1 for the first) of a device whose plan has no error.
SessionPlan PlanSession(const Study& study, const DevicePlan& plan, int device, int session);

// The seed of one app start of one device: the same in every variant and every process.
uint64_t SessionSeed(uint64_t studySeed, int device, int session);

}  // namespace gamesim::batch
