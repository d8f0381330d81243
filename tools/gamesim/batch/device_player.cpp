#include "gamesim/batch/device_player.h"

#include <chrono>

#include "gamesim/batch/device_plan.h"
#include "platform/engine/engine.h"
#include "platform/engine/memory_key_value_store.h"

namespace gamesim::batch {

namespace {

engine::UtcTime After(engine::UtcTime time, double seconds) {
    return time + std::chrono::duration_cast<engine::UtcTime::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

DeviceRows PlayDevice(const Study& study, int device) {
    const DevicePlan plan = PlanDevice(study, device);
    DeviceRows rows;
    rows.device = device;
    for (const Variant& variant : study.variants) {
        engine::MemoryKeyValueStore store;
        engine::UtcTime clock = engine::EngineConfig{}.utcStart;
        for (size_t i = 0; i < plan.sessions.size(); ++i) {
            const SessionPlan& planned = plan.sessions[i];
            sim::Scenario scenario = planned.scenario;
            for (const auto& [key, value] : variant.remoteConfig) scenario.remoteConfig.values[key] = value;
            clock = After(clock, planned.hoursBefore * 3600.0);
            scenario.utcStart = clock;
            const std::unique_ptr<SessionResult> result = PlaySession(store, scenario);
            AddSessionRows(*result, variant.name, device, static_cast<int>(i) + 1, static_cast<int64_t>(scenario.seed), rows);
            clock = After(clock, result->realSeconds);
            // The process ends between app starts: what was not saved is gone.
            store = store.Restarted();
        }
    }
    return rows;
}

}  // namespace gamesim::batch
