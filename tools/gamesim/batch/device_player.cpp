/*
 * Plays a device's plan under each variant and turns what happened into rows. PlayDevice draws the
 * plan once, so the variants differ only by their remote values and what follows from them.
 * PlayVariant then carries four things from one app start to the next: the key-value store, the
 * UTC clock, the time of the last successful fetch and the history of ads seen. Each start is
 * planned, adjusted to that state, played and recorded before the state moves on.
 */
#include "gamesim/batch/device_player.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <set>

#include "gamesim/batch/study_text.h"
#include "gamesim/export/device_events.h"
#include "gamesim/player/return_model.h"
#include "platform/engine/engine.h"
#include "platform/engine/memory_key_value_store.h"

namespace gamesim::batch {

namespace {

constexpr double kSecondsPerDay = 86400.0;

// The cast cuts off what is finer than the clock's own tick.
engine::UtcTime After(engine::UtcTime time, double seconds) {
    return time + std::chrono::duration_cast<engine::UtcTime::duration>(std::chrono::duration<double>(seconds));
}

double SecondsBetween(engine::UtcTime from, engine::UtcTime to) { return std::chrono::duration<double>(to - from).count(); }

// Real seconds into the session of its last remote configuration fetch that completed (with
// the answer Success, a successful one).
std::optional<double> LastCompletedFetch(const sim::Trace& trace) {
    // Each match overwrites the one before, so the last one visited remains; it stays empty when
    // no fetch completed.
    std::optional<double> at;
    trace.ForEachRecord([&at](const sim::TraceRecord& record) {
        if (record.kind != "sdk" || record.fields.value("sdk", "") != "remote_config" ||
            record.fields.value("call", "") != "OnFetchDone") {
            return;
        }
        const auto& args = record.fields["args"];
        if (args.is_array() && !args.empty() && args[0] == "completed") at = record.rt;
    });
    return at;
}

}  // namespace

void PlayVariant(const Study& study, const DevicePlan& plan, int device, const Variant& variant, results::DeviceRows& rows,
                 const AppStartSeen& seen) {
    const sim::PlayerSettings& player = plan.scenario.player;
    // Made anew for each variant, so nothing saved under one variant is found by the next.
    engine::MemoryKeyValueStore store;
    const engine::UtcTime firstStart = engine::EngineConfig{}.utcStart;
    engine::UtcTime clock = firstStart;
    std::optional<engine::UtcTime> lastFetch;
    AdLoadHistory history(player);
    results::DeviceOutcomeRow outcome{variant.name, device, RedactedStudyText(plan.draws.dump()), 0, 0, 0, 0};
    std::set<int> days;
    for (int session = 1; !study.sessionsPerDevice || session <= *study.sessionsPerDevice; ++session) {
        const SessionPlan planned = PlanSession(study, plan, device, session);
        clock = After(clock, planned.hoursBefore * 3600.0);
        const double sinceFirst = SecondsBetween(firstStart, clock);
        // Seconds left until the horizon (infinite without one).
        const double untilHorizon =
            study.horizonDays ? *study.horizonDays * kSecondsPerDay - sinceFirst : std::numeric_limits<double>::infinity();
        // With a horizon of 1 day, a first session of 600 s and a gap of 24 h, the second start
        // falls at 87000 s. That leaves 86400 - 87000 = -600 s, and the loop ends.
        if (untilHorizon <= 0.0) break;  // it would start after the horizon

        sim::Scenario scenario = planned.scenario;
        // The variant's values replace the scenario's under the same key, and the scenario's other
        // keys stay.
        for (const auto& [key, value] : variant.remoteConfig) scenario.remoteConfig.values[key] = value;
        scenario.utcStart = clock;
        // The service throttles a device that fetched successfully less than its throttle
        // time ago: the app start then keeps the values it cached.
        if (scenario.remoteConfig.answer == sim::FetchAnswer::Success && lastFetch &&
            SecondsBetween(*lastFetch, clock) < scenario.remoteConfig.throttleSeconds) {
            scenario.remoteConfig.answer = sim::FetchAnswer::Throttled;
        }
        // Only the throttle check above changes the answer, so a difference from the plan means
        // that this start was throttled.
        const bool throttled = scenario.remoteConfig.answer != planned.scenario.remoteConfig.answer;
        const bool horizonCaps = untilHorizon < scenario.duration;
        if (horizonCaps) scenario.duration = untilHorizon;

        const std::unique_ptr<SessionResult> result = PlaySession(store, scenario);
        // Ended by the horizon: it ran to the shortened length without its player leaving.
        const bool cut = horizonCaps && result->play.endReason != EndReason::Quit && !result->report->Summary().quitted;
        // Days are blocks of 24 hours from the first start, not calendar days: a start 90000 s in
        // falls on day 1.
        const int startDay = static_cast<int>(std::floor(sinceFirst / kSecondsPerDay));
        results::AddSessionRows(*result, variant.name, device, session, static_cast<int64_t>(scenario.seed), {startDay, cut}, rows);
        rows.sessions.back().remoteConfigThrottled = throttled ? 1 : 0;
        if (seen) seen(session, clock, *result, rows.sessions.back());

        ++outcome.appStarts;
        days.insert(startDay);
        outcome.lastStartDay = startDay;
        history.Add(result->play.forcedAds, result->realSeconds);
        // A throttled start leaves lastFetch alone, so repeated starts do not push the end of the
        // throttle time further away.
        if (scenario.remoteConfig.answer == sim::FetchAnswer::Success) {
            if (auto fetched = LastCompletedFetch(result->trace)) lastFetch = After(clock, *fetched);
        }
        // Moves by the time the session really took, which may be shorter than its planned
        // duration.
        clock = After(clock, result->realSeconds);
        // Comes before the return draw, so a device cut by the horizon is not recorded as churned.
        if (cut) break;
        // The seed of a start is the same in every variant, so a different answer here comes from
        // the ads and play time in the history.
        if (player.IsAgent() && !DrawReturn(player, scenario.seed, history.WeightedForcedAdsPerHour())) {
            outcome.churned = 1;
            break;
        }
        // The process ends between app starts: what was not saved is gone.
        store = store.Restarted();
    }
    outcome.daysActive = static_cast<int>(days.size());
    rows.outcomes.push_back(std::move(outcome));
}

results::DeviceRows PlayDevice(const Study& study, int device, bool exportAnalytics) {
    const DevicePlan plan = PlanDevice(study, device);
    results::DeviceRows rows;
    rows.device = device;
    for (const Variant& variant : study.variants) {
        if (!exportAnalytics) {
            PlayVariant(study, plan, device, variant, rows);
            continue;
        }
        // One collector per variant, filled by the callback after each start, so that the exported
        // lines of two variants do not mix.
        exporting::DeviceEvents events(exporting::DescribeDevice(study.seed, device, plan.scenario));
        PlayVariant(study, plan, device, variant, rows,
                    [&events](int, engine::UtcTime start, const SessionResult& result, const results::SessionRow&) {
                        events.AddAppStart(result.trace.Records(), start, result.realSeconds);
                    });
        rows.exported.push_back({variant.name, events.Lines()});
    }
    return rows;
}

}  // namespace gamesim::batch
