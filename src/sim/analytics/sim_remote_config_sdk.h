#pragma once
// Simulated remote configuration service: in-app defaults, remote values, and fetches that a
// test answers by hand (or that answer by themselves after a delay, for the program).

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdk/analytics_sdk.h"

namespace sim {

// How a fetch ends.
enum class FetchAnswer {
    Success,    // task completes; status Success; the remote values become fetchable
    Failure,    // task faults; status Failure, reason Error
    Throttled,  // task faults; status Failure, reason Throttled
    Pending,    // task completes; status Pending
    Canceled,   // task cancelled; status Failure, reason Invalid
};

class SimRemoteConfigSdk : public sdk::RemoteConfigSdk {
public:
    // Values the server holds (strings, as the service keeps them).
    void SetRemoteValue(const std::string& key, const std::string& value) { remote_[key] = value; }
    void SetThrottledFor(double seconds) { throttleSeconds_ = seconds; }
    // Program mode: fetches answer by themselves after `delaySeconds` of real time; one made
    // while the device is offline fails.
    void SetAutoAnswer(FetchAnswer answer, double delaySeconds);

    void SetDefaults(const std::vector<std::pair<std::string, sdk::DefaultValue>>& defaults) override;
    void Fetch(double cacheExpirationSeconds, std::function<void(sdk::TaskOutcome)> onDone) override;
    sdk::ConfigInfo Info() const override { return info_; }
    void Activate() override;
    std::string GetString(const std::string& key) const override;
    double GetDouble(const std::string& key) const override;

    // Answers the oldest pending fetch; its continuation runs at the next frame. False when
    // none is pending.
    bool AnswerFetch(FetchAnswer answer);
    size_t PendingFetches() const { return pending_.size(); }
    int FetchCount() const { return fetchCount_; }
    double LastCacheExpiration() const { return lastCacheExpiration_; }
    const std::vector<std::pair<std::string, sdk::DefaultValue>>& Defaults() const { return defaults_; }
    int ActivateCount() const { return activateCount_; }

private:
    void Finish(FetchAnswer answer, std::function<void(sdk::TaskOutcome)> onDone);

    std::vector<std::pair<std::string, sdk::DefaultValue>> defaults_;
    std::map<std::string, std::string> remote_;
    std::map<std::string, std::string> fetched_;
    std::map<std::string, std::string> active_;
    std::vector<std::function<void(sdk::TaskOutcome)>> pending_;
    std::optional<std::pair<FetchAnswer, double>> autoAnswer_;
    sdk::ConfigInfo info_;
    double throttleSeconds_ = 3600.0;
    double lastCacheExpiration_ = -1.0;
    int fetchCount_ = 0;
    int activateCount_ = 0;
};

}  // namespace sim
