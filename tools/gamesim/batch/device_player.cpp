#include "gamesim/batch/device_player.h"

#include <chrono>
#include <optional>

#include "gamesim/batch/device_plan.h"
#include "platform/engine/engine.h"
#include "platform/engine/memory_key_value_store.h"

namespace gamesim::batch {

namespace {

engine::UtcTime After(engine::UtcTime time, double seconds) {
    return time + std::chrono::duration_cast<engine::UtcTime::duration>(std::chrono::duration<double>(seconds));
}

double SecondsBetween(engine::UtcTime from, engine::UtcTime to) { return std::chrono::duration<double>(to - from).count(); }

// Real seconds into the session of its last remote configuration fetch that completed (with
// the answer Success, a successful one).
std::optional<double> LastCompletedFetch(const sim::Trace& trace) {
    std::optional<double> at;
    for (const auto& record : trace.Records()) {
        if (record.kind != "sdk" || record.fields.value("sdk", "") != "remote_config" ||
            record.fields.value("call", "") != "OnFetchDone") {
            continue;
        }
        const auto& args = record.fields["args"];
        if (args.is_array() && !args.empty() && args[0] == "completed") at = record.rt;
    }
    return at;
}

}  // namespace

results::DeviceRows PlayDevice(const Study& study, int device) {
    const DevicePlan plan = PlanDevice(study, device);
    results::DeviceRows rows;
    rows.device = device;
    for (const Variant& variant : study.variants) {
        engine::MemoryKeyValueStore store;
        engine::UtcTime clock = engine::EngineConfig{}.utcStart;
        std::optional<engine::UtcTime> lastFetch;
        for (size_t i = 0; i < plan.sessions.size(); ++i) {
            const SessionPlan& planned = plan.sessions[i];
            sim::Scenario scenario = planned.scenario;
            for (const auto& [key, value] : variant.remoteConfig) scenario.remoteConfig.values[key] = value;
            clock = After(clock, planned.hoursBefore * 3600.0);
            scenario.utcStart = clock;
            // The service throttles a device that fetched successfully less than its throttle
            // time ago: the app start then keeps the values it cached.
            if (scenario.remoteConfig.answer == sim::FetchAnswer::Success && lastFetch &&
                SecondsBetween(*lastFetch, clock) < scenario.remoteConfig.throttleSeconds) {
                scenario.remoteConfig.answer = sim::FetchAnswer::Throttled;
            }
            const bool throttled = scenario.remoteConfig.answer != planned.scenario.remoteConfig.answer;
            const std::unique_ptr<SessionResult> result = PlaySession(store, scenario);
            results::AddSessionRows(*result, variant.name, device, static_cast<int>(i) + 1, static_cast<int64_t>(scenario.seed), rows);
            rows.sessions.back().remoteConfigThrottled = throttled ? 1 : 0;
            if (scenario.remoteConfig.answer == sim::FetchAnswer::Success) {
                if (auto fetched = LastCompletedFetch(result->trace)) lastFetch = After(clock, *fetched);
            }
            clock = After(clock, result->realSeconds);
            // The process ends between app starts: what was not saved is gone.
            store = store.Restarted();
        }
    }
    return rows;
}

}  // namespace gamesim::batch
