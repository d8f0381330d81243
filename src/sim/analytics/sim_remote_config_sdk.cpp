/*
 * Keeps configuration values in three stages: a successful fetch copies the server's values to the
 * fetched set, Activate merges that set into the active one, and the getters look at active values
 * before in-app defaults. A fetch is either queued until AnswerFetch or scheduled to answer by
 * itself, and both routes end in Finish, which updates the fetch info before it runs the callback.
 * A new remote value therefore needs a successful fetch and then Activate before a getter returns
 * it.
 */
#include "sim/analytics/sim_remote_config_sdk.h"

#include <charconv>

#include "platform/engine/engine.h"
#include "platform/engine/text.h"
#include "sim/common/sim_scheduler.h"

namespace sim {

void SimRemoteConfigSdk::SetAutoAnswer(FetchAnswer answer, double delaySeconds) {
    autoAnswer_ = std::make_pair(answer, delaySeconds);
}

void SimRemoteConfigSdk::SetDefaults(const std::vector<std::pair<std::string, sdk::DefaultValue>>& defaults) {
    defaults_ = defaults;
}

void SimRemoteConfigSdk::Fetch(double cacheExpirationSeconds, std::function<void(sdk::TaskOutcome)> onDone) {
    ++fetchCount_;
    lastCacheExpiration_ = cacheExpirationSeconds;
    if (autoAnswer_) {
        // Program mode follows the device: a fetch made offline fails.
        const bool online = !engine::Engine::HasCurrent() || engine::Engine::Current().GetDevice().IsInternetReachable();
        // The answer is fixed when the fetch starts, so a connection lost during the delay does
        // not change it. With no current engine the device counts as online.
        const FetchAnswer answer = online ? autoAnswer_->first : FetchAnswer::Failure;
        SimScheduler::Current().AfterRealSeconds(autoAnswer_->second, [this, answer, onDone = std::move(onDone)]() mutable {
            Finish(answer, std::move(onDone));
        });
        return;
    }
    pending_.push_back(std::move(onDone));
}

bool SimRemoteConfigSdk::AnswerFetch(FetchAnswer answer) {
    if (pending_.empty()) return false;
    auto onDone = std::move(pending_.front());
    pending_.erase(pending_.begin());
    // Finish is posted rather than called, so the fetch info is still the old one when this method
    // returns true.
    engine::Engine::Current().Post([this, answer, onDone = std::move(onDone)]() mutable { Finish(answer, std::move(onDone)); });
    return true;
}

void SimRemoteConfigSdk::Finish(FetchAnswer answer, std::function<void(sdk::TaskOutcome)> onDone) {
    const engine::UtcTime now = engine::Engine::Current().GetClock().UtcNow();
    sdk::TaskOutcome outcome = sdk::TaskOutcome::Completed;
    switch (answer) {
        case FetchAnswer::Success:
            info_.lastFetchStatus = sdk::LastFetchStatus::Success;
            info_.fetchTime = now;
            // This is a snapshot: a remote value set later waits for another successful fetch.
            fetched_ = remote_;
            break;
        case FetchAnswer::Failure:
            info_.lastFetchStatus = sdk::LastFetchStatus::Failure;
            info_.lastFetchFailureReason = sdk::FetchFailureReason::Error;
            outcome = sdk::TaskOutcome::Faulted;
            break;
        case FetchAnswer::Throttled:
            info_.lastFetchStatus = sdk::LastFetchStatus::Failure;
            info_.lastFetchFailureReason = sdk::FetchFailureReason::Throttled;
            // The cast drops fractions of a microsecond; the initial 3600.0 seconds become
            // 3,600,000,000 microseconds.
            info_.throttledEndTime = now + std::chrono::microseconds(static_cast<int64_t>(throttleSeconds_ * 1e6));
            outcome = sdk::TaskOutcome::Faulted;
            break;
        case FetchAnswer::Pending:
            // The outcome stays Completed here, so a caller has to read the status to tell this
            // from a success.
            info_.lastFetchStatus = sdk::LastFetchStatus::Pending;
            break;
        case FetchAnswer::Canceled:
            info_.lastFetchStatus = sdk::LastFetchStatus::Failure;
            info_.lastFetchFailureReason = sdk::FetchFailureReason::Invalid;
            outcome = sdk::TaskOutcome::Canceled;
            break;
    }
    if (onDone) onDone(outcome);
}

void SimRemoteConfigSdk::Activate() {
    ++activateCount_;
    // Keys are merged one by one, so before the first successful fetch this changes no value.
    for (const auto& [key, value] : fetched_) active_[key] = value;
}

std::string SimRemoteConfigSdk::GetString(const std::string& key) const {
    if (auto it = active_.find(key); it != active_.end()) return it->second;
    for (const auto& [name, value] : defaults_) {
        if (name != key) continue;
        if (const auto* text = std::get_if<std::string>(&value)) return *text;
        return engine::TextForm::Number(std::get<float>(value));
    }
    return "";
}

double SimRemoteConfigSdk::GetDouble(const std::string& key) const {
    if (auto it = active_.find(key); it != active_.end()) {
        double value = 0.0;
        const auto& text = it->second;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        // An active value with no leading number gives 0.0 instead of falling back to the default.
        // Text after the number is ignored, so "12abc" gives 12.
        return result.ec == std::errc() ? value : 0.0;
    }
    for (const auto& [name, value] : defaults_) {
        if (name != key) continue;
        if (const auto* number = std::get_if<float>(&value)) return *number;
        double parsed = 0.0;
        const auto& text = std::get<std::string>(value);
        std::from_chars(text.data(), text.data() + text.size(), parsed);
        return parsed;
    }
    return 0.0;
}

}  // namespace sim
