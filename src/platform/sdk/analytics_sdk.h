#pragma once
// The analytics service SDK and its remote configuration service.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/engine/clock.h"

namespace sdk {

// The answer of the dependency check; only Available means the SDK can be used.
enum class DependencyStatus {
    Available = 0,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdateRequired,
    UnavailableUpdating,
    UnavailableOther,
};
// The status name as the SDK reports it ("Available", "UnavailableMissing", ...).
std::string_view DependencyStatusName(DependencyStatus status);

// An event parameter keeps its type: string, 64-bit integer or double.
using ParameterValue = std::variant<std::string, int64_t, double>;
struct Parameter {
    std::string key;
    ParameterValue value;
    friend bool operator==(const Parameter&, const Parameter&) = default;
};

class AnalyticsSdk {
public:
    virtual ~AnalyticsSdk() = default;

    // Main thread. Checks (and where it can, fixes) what the SDK needs on the device.
    // `onResult` runs once, later, on the main thread, with the status.
    virtual void CheckAndFixDependencies(std::function<void(DependencyStatus)> onResult) = 0;

    // Main thread.
    virtual void SetUserId(const std::string& userId) = 0;
    virtual void SetUserProperty(const std::string& key, const std::string& value) = 0;

    // Any thread: ad networks report paid impressions from their own threads. Parameters
    // keep their order.
    virtual void LogEvent(const std::string& name) = 0;
    virtual void LogEvent(const std::string& name, const std::vector<Parameter>& parameters) = 0;
};

enum class LastFetchStatus { Success = 0, Failure = 1, Pending = 2 };
enum class FetchFailureReason { Invalid = 0, Throttled = 1, Error = 2 };

struct ConfigInfo {
    LastFetchStatus lastFetchStatus = LastFetchStatus::Pending;
    FetchFailureReason lastFetchFailureReason = FetchFailureReason::Invalid;
    engine::UtcTime fetchTime{};
    engine::UtcTime throttledEndTime{};
};

// How an asynchronous task ended.
enum class TaskOutcome { Completed, Faulted, Canceled };

// An in-app default: a string or a 32-bit float.
using DefaultValue = std::variant<std::string, float>;

class RemoteConfigSdk {
public:
    virtual ~RemoteConfigSdk() = default;

    // Main thread. Keys without a remote value read back as these values. Not awaited.
    virtual void SetDefaults(const std::vector<std::pair<std::string, DefaultValue>>& defaults) = 0;
    // Main thread. Asks the server for values older than `cacheExpirationSeconds`
    // (0: always ask). `onDone` runs once, later, on the main thread.
    virtual void Fetch(double cacheExpirationSeconds, std::function<void(TaskOutcome)> onDone) = 0;
    // What the last fetch came to.
    virtual ConfigInfo Info() const = 0;
    // Makes the fetched values the active ones. Not awaited.
    virtual void Activate() = 0;
    // The active value of `key` (a default when none was fetched; "" or 0 without either).
    virtual std::string GetString(const std::string& key) const = 0;
    virtual double GetDouble(const std::string& key) const = 0;
};

// Forwarding wrappers: override one method to decorate or fault a back-end.
class ForwardingAnalyticsSdk : public AnalyticsSdk {
public:
    explicit ForwardingAnalyticsSdk(AnalyticsSdk& inner) : inner_(inner) {}
    void CheckAndFixDependencies(std::function<void(DependencyStatus)> onResult) override {
        inner_.CheckAndFixDependencies(std::move(onResult));
    }
    void SetUserId(const std::string& userId) override { inner_.SetUserId(userId); }
    void SetUserProperty(const std::string& key, const std::string& value) override { inner_.SetUserProperty(key, value); }
    void LogEvent(const std::string& name) override { inner_.LogEvent(name); }
    void LogEvent(const std::string& name, const std::vector<Parameter>& parameters) override {
        inner_.LogEvent(name, parameters);
    }

protected:
    AnalyticsSdk& inner_;
};

class ForwardingRemoteConfigSdk : public RemoteConfigSdk {
public:
    explicit ForwardingRemoteConfigSdk(RemoteConfigSdk& inner) : inner_(inner) {}
    void SetDefaults(const std::vector<std::pair<std::string, DefaultValue>>& defaults) override {
        inner_.SetDefaults(defaults);
    }
    void Fetch(double cacheExpirationSeconds, std::function<void(TaskOutcome)> onDone) override {
        inner_.Fetch(cacheExpirationSeconds, std::move(onDone));
    }
    ConfigInfo Info() const override { return inner_.Info(); }
    void Activate() override { inner_.Activate(); }
    std::string GetString(const std::string& key) const override { return inner_.GetString(key); }
    double GetDouble(const std::string& key) const override { return inner_.GetDouble(key); }

protected:
    RemoteConfigSdk& inner_;
};

}  // namespace sdk
