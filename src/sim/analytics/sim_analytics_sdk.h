#pragma once
// Simulated analytics service. Hand-driven in tests (the test answers the dependency check),
// or answering by itself after a delay for the program. Records every call; logging is safe
// from any thread.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdk/analytics_sdk.h"

namespace sim {

struct LoggedEvent {
    std::string name;
    std::vector<sdk::Parameter> parameters;
};

class SimAnalyticsSdk : public sdk::AnalyticsSdk {
public:
    // Program mode: every dependency check answers `status` by itself, `delaySeconds` of
    // real time later (on the main thread). Without it, checks wait for ResolveDependencyCheck.
    void SetAutoAnswer(sdk::DependencyStatus status, double delaySeconds);

    void CheckAndFixDependencies(std::function<void(sdk::DependencyStatus)> onResult) override;
    void SetUserId(const std::string& userId) override;
    void SetUserProperty(const std::string& key, const std::string& value) override;
    void LogEvent(const std::string& name) override;
    void LogEvent(const std::string& name, const std::vector<sdk::Parameter>& parameters) override;

    // Answers the oldest pending check; its continuation runs at the next frame, on the main
    // thread, as the real SDK's main-thread continuation does. False when none is pending.
    bool ResolveDependencyCheck(sdk::DependencyStatus status = sdk::DependencyStatus::Available);
    size_t PendingDependencyChecks() const;
    int DependencyCheckCount() const;

    std::vector<LoggedEvent> Events() const;
    std::vector<std::string> EventNames() const;
    std::optional<std::string> UserId() const;
    std::vector<std::pair<std::string, std::string>> UserProperties() const;

    // Called (under no lock of ours) for every event, on the thread that logged it.
    std::function<void(const LoggedEvent&)> onEvent;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void(sdk::DependencyStatus)>> pendingChecks_;
    int checkCount_ = 0;
    std::optional<std::pair<sdk::DependencyStatus, double>> autoAnswer_;
    std::vector<LoggedEvent> events_;
    std::optional<std::string> userId_;
    std::vector<std::pair<std::string, std::string>> userProperties_;
};

}  // namespace sim
