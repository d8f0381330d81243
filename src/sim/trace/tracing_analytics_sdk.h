#pragma once
// Recorders of the analytics and remote configuration services: every call the game makes
// and every answer the service delivers goes into the trace, then on to the real back-end.

#include "platform/sdk/analytics_sdk.h"
#include "sim/trace/trace.h"

namespace sim {

// [[key, type, value], ...] with type "string", "int" or "double", in the order sent.
nlohmann::ordered_json TraceParameters(const std::vector<sdk::Parameter>& parameters);

class TracingAnalyticsSdk : public sdk::ForwardingAnalyticsSdk {
public:
    TracingAnalyticsSdk(sdk::AnalyticsSdk& inner, Trace& trace) : ForwardingAnalyticsSdk(inner), trace_(trace) {}

    void CheckAndFixDependencies(std::function<void(sdk::DependencyStatus)> onResult) override;
    void SetUserId(const std::string& userId) override;
    void SetUserProperty(const std::string& key, const std::string& value) override;
    void LogEvent(const std::string& name) override;
    void LogEvent(const std::string& name, const std::vector<sdk::Parameter>& parameters) override;

private:
    Trace& trace_;
};

class TracingRemoteConfigSdk : public sdk::ForwardingRemoteConfigSdk {
public:
    TracingRemoteConfigSdk(sdk::RemoteConfigSdk& inner, Trace& trace) : ForwardingRemoteConfigSdk(inner), trace_(trace) {}

    void SetDefaults(const std::vector<std::pair<std::string, sdk::DefaultValue>>& defaults) override;
    void Fetch(double cacheExpirationSeconds, std::function<void(sdk::TaskOutcome)> onDone) override;
    sdk::ConfigInfo Info() const override;
    void Activate() override;
    std::string GetString(const std::string& key) const override;
    double GetDouble(const std::string& key) const override;

private:
    Trace& trace_;
};

}  // namespace sim
