/*
 * Stands between the game and the analytics and remote configuration back-ends, writing calls and
 * answers to the trace and passing them on unchanged. A call that returns nothing is recorded
 * before it is forwarded, so its record comes ahead of whatever the back-end does in response. A
 * getter asks the back-end first, because its record carries the answer. Callbacks are wrapped so
 * that the notice is recorded before the game's own callback runs.
 */
#include "sim/trace/tracing_analytics_sdk.h"

#include "platform/engine/text.h"

namespace sim {

namespace {
const char* OutcomeName(sdk::TaskOutcome outcome) {
    switch (outcome) {
        case sdk::TaskOutcome::Completed: return "completed";
        case sdk::TaskOutcome::Faulted: return "faulted";
        case sdk::TaskOutcome::Canceled: return "canceled";
    }
    return "completed";
}
const char* StatusName(sdk::LastFetchStatus status) {
    switch (status) {
        case sdk::LastFetchStatus::Success: return "success";
        case sdk::LastFetchStatus::Failure: return "failure";
        case sdk::LastFetchStatus::Pending: return "pending";
    }
    // A status outside the three cases is written as "pending".
    return "pending";
}
const char* ReasonName(sdk::FetchFailureReason reason) {
    switch (reason) {
        case sdk::FetchFailureReason::Invalid: return "invalid";
        case sdk::FetchFailureReason::Throttled: return "throttled";
        case sdk::FetchFailureReason::Error: return "error";
    }
    return "invalid";
}
}  // namespace

nlohmann::ordered_json TraceParameters(const std::vector<sdk::Parameter>& parameters) {
    using Json = nlohmann::ordered_json;
    // Each parameter is [key, type, value], made straight into the list.
    Json::array_t list;
    list.reserve(parameters.size());
    for (const auto& p : parameters) {
        // Builds the inner array in place and fills it through a reference to its vector, so no
        // finished triple is copied. A key "level" with the integer 3 becomes ["level","int",3].
        Json::array_t& triple = list.emplace_back(Json::value_t::array).get_ref<Json::array_t&>();
        triple.reserve(3);
        triple.emplace_back(p.key);
        if (const auto* s = std::get_if<std::string>(&p.value)) {
            triple.emplace_back("string");
            triple.emplace_back(*s);
        } else if (const auto* i = std::get_if<int64_t>(&p.value)) {
            triple.emplace_back("int");
            triple.emplace_back(*i);
        } else {
            triple.emplace_back("double");
            // std::get throws std::bad_variant_access for another type, so a new kind of parameter
            // value needs its own branch above.
            triple.emplace_back(std::get<double>(p.value));
        }
    }
    return Json(std::move(list));
}

// The wrapper captures `this`, so the recorder must still exist when the answer arrives. An empty
// onResult is allowed: the notice is recorded and nothing is called.
void TracingAnalyticsSdk::CheckAndFixDependencies(std::function<void(sdk::DependencyStatus)> onResult) {
    trace_.Sdk("analytics", "CheckAndFixDependencies");
    inner_.CheckAndFixDependencies([this, onResult = std::move(onResult)](sdk::DependencyStatus status) {
        trace_.SdkNotice("analytics", "OnDependencyStatus", {std::string(sdk::DependencyStatusName(status))});
        if (onResult) onResult(status);
    });
}

void TracingAnalyticsSdk::SetUserId(const std::string& userId) {
    trace_.Sdk("analytics", "SetUserId", {userId});
    inner_.SetUserId(userId);
}

void TracingAnalyticsSdk::SetUserProperty(const std::string& key, const std::string& value) {
    trace_.Sdk("analytics", "SetUserProperty", {key, value});
    inner_.SetUserProperty(key, value);
}

// Goes through the overload below, so the event is recorded once, with an empty "params" list, and
// the back-end gets the call with parameters.
void TracingAnalyticsSdk::LogEvent(const std::string& name) { LogEvent(name, {}); }

void TracingAnalyticsSdk::LogEvent(const std::string& name, const std::vector<sdk::Parameter>& parameters) {
    // Events get a record kind of their own, "analytics", rather than "sdk" like the other calls.
    trace_.Add("analytics", {{"name", name}, {"params", TraceParameters(parameters)}});
    inner_.LogEvent(name, parameters);
}

void TracingRemoteConfigSdk::SetDefaults(const std::vector<std::pair<std::string, sdk::DefaultValue>>& defaults) {
    auto args = nlohmann::ordered_json::object();
    for (const auto& [key, value] : defaults) {
        if (const auto* s = std::get_if<std::string>(&value)) {
            // Assigning by key means a repeated key shows its last value in the trace, while the
            // back-end still receives each pair.
            args[key] = *s;
        } else {
            // The float is widened to double in JSON, so 0.1f is traced as 0.10000000149011612.
            args[key] = std::get<float>(value);
        }
    }
    trace_.Sdk("remote_config", "SetDefaults", nlohmann::ordered_json::array({args}));
    inner_.SetDefaults(defaults);
}

void TracingRemoteConfigSdk::Fetch(double cacheExpirationSeconds, std::function<void(sdk::TaskOutcome)> onDone) {
    trace_.Sdk("remote_config", "Fetch", {cacheExpirationSeconds});
    // Has the same lifetime rule as CheckAndFixDependencies: the recorder must outlive a fetch
    // that is still running.
    inner_.Fetch(cacheExpirationSeconds, [this, onDone = std::move(onDone)](sdk::TaskOutcome outcome) {
        trace_.SdkNotice("remote_config", "OnFetchDone", {OutcomeName(outcome)});
        if (onDone) onDone(outcome);
    });
}

// Takes no arguments, so the record's "args" hold the answer: status, failure reason, fetch time
// and throttle end, in that order. The text forms are for the trace; the caller gets the structure
// itself.
sdk::ConfigInfo TracingRemoteConfigSdk::Info() const {
    const sdk::ConfigInfo info = inner_.Info();
    trace_.Sdk("remote_config", "Info",
               {StatusName(info.lastFetchStatus), ReasonName(info.lastFetchFailureReason),
                engine::TextForm::DateTime(info.fetchTime), engine::TextForm::DateTime(info.throttledEndTime)});
    return info;
}

void TracingRemoteConfigSdk::Activate() {
    trace_.Sdk("remote_config", "Activate");
    inner_.Activate();
}

// Each read adds a record of [key, value], so reading a key twice shows up twice.
std::string TracingRemoteConfigSdk::GetString(const std::string& key) const {
    std::string value = inner_.GetString(key);
    trace_.Sdk("remote_config", "GetString", {key, value});
    return value;
}

double TracingRemoteConfigSdk::GetDouble(const std::string& key) const {
    const double value = inner_.GetDouble(key);
    trace_.Sdk("remote_config", "GetDouble", {key, value});
    return value;
}

}  // namespace sim
