#pragma once
// The game's one gateway to the analytics service: becomes ready once the SDK's dependency
// check succeeds (dropping every call until then), and turns the game's reports into the
// events of the game's analytics catalogue.

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/engine/event.h"
#include "platform/sdk/analytics_sdk.h"
#include "core/singleton_behaviour.h"

class FirebaseController : public SingletonBehaviour<FirebaseController> {
public:
    // Raised once, when the controller becomes ready. The game flow adds its continuation.
    engine::Event<> OnFirebaseReady;

    bool IsReady() const { return firebaseIsReady.load(std::memory_order_acquire); }

    void SetUserId(const std::string& userId);
    void SetUserProperty(const std::string& key, const std::string& value);
    // Returns whether the controller was ready (the event was logged).
    bool LogEvent(const std::string& name);

    // "lv_" + padded level + "_begin"/"_end"; levels above 50 are not logged.
    void LogEventLevel(int level, bool start);
    // mode + "_begin"/"_end" + "_lv_" + padded level, then "level_begin"/"level_end" with
    // mode and level; levels above 50 are not logged.
    void LogEventLevel(const std::string& mode, int level, bool start);
    // "level_completed" with level (text), action ("start"/"finish") and duration.
    void LogEventLevelComplete(int level, float duration, bool start);

    // "ad_paid". Safe from any thread once the controller exists.
    void LogEventAdsRevenue(const std::string& position, const std::string& ad_unit, const std::string& ad_network,
                            const std::string& ad_format, double revenue, const std::string& currency);
    // "ad_impr", then a warning line "position|ad_format|revenue". Safe from any thread.
    void LogEventAdsImpression(const std::string& position, const std::string& ad_format, double revenue,
                               const std::string& currency);

    // "005", "012", "050": the level with "00" before it up to 9, "0" before it from 10.
    static std::string PaddedLevel(int level);

protected:
    void OnCreate() override;

private:
    void CheckDependencies();
    void OnDependencyStatus(sdk::DependencyStatus status);
    static sdk::AnalyticsSdk* Sdk();

    // Read from SDK threads by the revenue events, so atomic.
    std::atomic<bool> firebaseIsReady{false};
};
