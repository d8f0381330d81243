/*
 * Simulates an analytics service in memory: it records user data and events for later inspection
 * and lets its host decide how dependency checks end. A check is either answered after the delay
 * given to SetAutoAnswer or queued until ResolveDependencyCheck supplies a status. One mutex
 * guards the recorded state, and callbacks are invoked without holding it.
 */
#include "sim/analytics/sim_analytics_sdk.h"

#include "platform/engine/engine.h"
#include "sim/common/sim_scheduler.h"

namespace sim {

void SimAnalyticsSdk::SetAutoAnswer(sdk::DependencyStatus status, double delaySeconds) {
    std::lock_guard lock(mutex_);
    // Affects later checks only; those already queued still wait for ResolveDependencyCheck.
    autoAnswer_ = std::make_pair(status, delaySeconds);
}

void SimAnalyticsSdk::CheckAndFixDependencies(std::function<void(sdk::DependencyStatus)> onResult) {
    std::optional<std::pair<sdk::DependencyStatus, double>> answer;
    {
        std::lock_guard lock(mutex_);
        ++checkCount_;
        answer = autoAnswer_;
        if (!answer) {
            pendingChecks_.push_back(std::move(onResult));
            return;
        }
    }
    const auto status = answer->first;
    SimScheduler::Current().AfterRealSeconds(answer->second, [onResult = std::move(onResult), status] {
        if (onResult) onResult(status);
    });
}

bool SimAnalyticsSdk::ResolveDependencyCheck(sdk::DependencyStatus status) {
    std::function<void(sdk::DependencyStatus)> check;
    {
        std::lock_guard lock(mutex_);
        if (pendingChecks_.empty()) return false;
        // The oldest check goes first, and one call settles one check.
        check = std::move(pendingChecks_.front());
        pendingChecks_.erase(pendingChecks_.begin());
    }
    // Posted to the engine rather than called here, so true means a check was taken from the
    // queue, not that its callback has run.
    engine::Engine::Current().Post([check = std::move(check), status] {
        if (check) check(status);
    });
    return true;
}

size_t SimAnalyticsSdk::PendingDependencyChecks() const {
    std::lock_guard lock(mutex_);
    return pendingChecks_.size();
}

int SimAnalyticsSdk::DependencyCheckCount() const {
    std::lock_guard lock(mutex_);
    return checkCount_;
}

void SimAnalyticsSdk::SetUserId(const std::string& userId) {
    std::lock_guard lock(mutex_);
    userId_ = userId;
}

void SimAnalyticsSdk::SetUserProperty(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    // Appends without looking for the key, so setting one twice keeps both pairs in call order.
    userProperties_.emplace_back(key, value);
}

void SimAnalyticsSdk::LogEvent(const std::string& name) { LogEvent(name, {}); }

void SimAnalyticsSdk::LogEvent(const std::string& name, const std::vector<sdk::Parameter>& parameters) {
    LoggedEvent event{name, parameters};
    {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
    }
    // Called after the lock is released, so a handler can call Events() or log another event
    // without blocking on mutex_. The event is already recorded by then.
    if (onEvent) onEvent(event);
}

std::vector<LoggedEvent> SimAnalyticsSdk::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<std::string> SimAnalyticsSdk::EventNames() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& e : events_) names.push_back(e.name);
    return names;
}

std::optional<std::string> SimAnalyticsSdk::UserId() const {
    std::lock_guard lock(mutex_);
    return userId_;
}

std::vector<std::pair<std::string, std::string>> SimAnalyticsSdk::UserProperties() const {
    std::lock_guard lock(mutex_);
    return userProperties_;
}

}  // namespace sim
