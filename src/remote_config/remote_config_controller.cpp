/*
 * Keeps one shared set of ad settings and fills it in layers: the built-in defaults, then the
 * values cached in the key-value store, then the values fetched from the service. One key table
 * drives the loading, registering, applying and saving passes, so they agree on names and types.
 * The cache is read first, because the settings as they then stand become the service's defaults.
 * A fetch answers later through a callback; on success its values are activated, copied into the
 * settings, parsed and saved before the listener is told.
 */
#include "remote_config/remote_config_controller.h"

#include <cmath>
#include <string>
#include <utility>

#include "platform/engine/class_state.h"
#include "platform/engine/log.h"
#include "platform/engine/prefs.h"
#include "platform/engine/text.h"
#include "platform/engine/time.h"
#include "platform/sdk/sdk_registry.h"

namespace {

// Every step that goes through all keys uses this order.
struct Key {
    // The same name is the key in the service and in the key-value store, so changing it also
    // abandons the value cached under the old one.
    const char* name;
    // Exactly one of the two member pointers is set in each row. The loops test this one and
    // otherwise go through `seconds`, so a row with neither would dereference a null member
    // pointer.
    std::string RemoteConfigSettings::*text = nullptr;
    float RemoteConfigSettings::*seconds = nullptr;
};
// A new setting needs only a row here to be loaded, registered, fetched and saved.
// `showRateLevels` has no row because it is derived from `showRateLevelData`.
const Key kKeys[] = {
    {"admobAdaptiveBannerIdChain", &RemoteConfigSettings::admobAdaptiveBannerIdChain, nullptr},
    {"admobCollapsibleBannerIdChain", &RemoteConfigSettings::admobCollapsibleBannerIdChain, nullptr},
    {"admobChainReloadDelayed", nullptr, &RemoteConfigSettings::admobChainReloadDelayed},
    {"interstitialAd_Interval", nullptr, &RemoteConfigSettings::interstitialAd_Interval},
    {"collapsibleBannerAd_Interval", nullptr, &RemoteConfigSettings::collapsibleBannerAd_Interval},
    {"collapsibleBannerShowDelayTime", nullptr, &RemoteConfigSettings::collapsibleBannerShowDelayTime},
    {"interstitialAdRewarded_Interval", nullptr, &RemoteConfigSettings::interstitialAdRewarded_Interval},
    {"showRateLevelData", &RemoteConfigSettings::showRateLevelData, nullptr},
};

std::string Frame() { return std::to_string(engine::Time::FrameCount()); }

}  // namespace

namespace {
// The fallback is read from a freshly built settings object, so the header stays the one place for
// defaults. An infinite `interstitialAd_Interval` gives 25, while -3 comes back as -3.
float UsableDuration(float value, float RemoteConfigSettings::*field) {
    return std::isfinite(value) ? value : RemoteConfigSettings{}.*field;
}

// Once per value read into a setting, not at every use.
void WarnIfUnusable(const Key& key, float value) {
    if (std::isfinite(value)) return;
    // Reads the default through `key.seconds`, so it may be called only for a duration row.
    engine::Log::Warning(std::string("RemoteConfig ") + key.name + " = " + engine::TextForm::Number(value) +
                         " is not a usable duration; using the built-in " +
                         engine::TextForm::Number(RemoteConfigSettings{}.*key.seconds));
}
}  // namespace

float RemoteConfigSettings::InterstitialInterval() const {
    return UsableDuration(interstitialAd_Interval, &RemoteConfigSettings::interstitialAd_Interval);
}
float RemoteConfigSettings::RewardedInterval() const {
    return UsableDuration(interstitialAdRewarded_Interval, &RemoteConfigSettings::interstitialAdRewarded_Interval);
}
float RemoteConfigSettings::CollapsibleInterval() const {
    return UsableDuration(collapsibleBannerAd_Interval, &RemoteConfigSettings::collapsibleBannerAd_Interval);
}
float RemoteConfigSettings::CollapsibleShowDelay() const {
    return UsableDuration(collapsibleBannerShowDelayTime, &RemoteConfigSettings::collapsibleBannerShowDelayTime);
}
float RemoteConfigSettings::ChainReloadDelay() const {
    return UsableDuration(admobChainReloadDelayed, &RemoteConfigSettings::admobChainReloadDelayed);
}

RemoteConfigSettings& RemoteConfigController::Settings() { return engine::ClassState<RemoteConfigSettings>::Get(); }

sdk::RemoteConfigSdk* RemoteConfigController::Sdk() { return sdk::SdkRegistry::Current().remoteConfig; }

void RemoteConfigController::Initialize() {
    // Must come before the defaults are gathered: they then carry the cached values of the last
    // successful fetch, not just the built-in ones.
    LoadData();
    std::vector<std::pair<std::string, sdk::DefaultValue>> defaults;
    RemoteConfigSettings& s = Settings();
    for (const Key& key : kKeys) {
        if (key.text) {
            defaults.emplace_back(key.name, s.*key.text);
        } else {
            defaults.emplace_back(key.name, s.*key.seconds);
        }
    }
    if (Sdk()) Sdk()->SetDefaults(defaults);
    engine::Log::Info("RemoteConfig configured and ready!");
    FetchDataAsync();
}

void RemoteConfigController::FetchDataAsync() {
    engine::Log::Info("Fetching data...");
    sdk::RemoteConfigSdk* service = Sdk();
    if (!service) return;  // no service: the fetch never ends, as with a service that never answers
    // The answer may come after this controller has gone, so the callback holds a reference it can
    // test instead of a bare `this`.
    engine::Ref<RemoteConfigController> self(this);
    // An expiration of 0 seconds asks for fresh values instead of accepting ones fetched earlier.
    service->Fetch(0.0, [self](sdk::TaskOutcome outcome) {
        if (self) self->FetchComplete(outcome);
    });
}

// The task's outcome is only logged. What is done and reported depends on the service's own fetch
// status, so a task that completed while the status is still pending reports false.
void RemoteConfigController::FetchComplete(sdk::TaskOutcome outcome) {
    switch (outcome) {
        case sdk::TaskOutcome::Canceled: engine::Log::Info("Fetch canceled."); break;
        case sdk::TaskOutcome::Faulted: engine::Log::Info("Fetch encountered an error."); break;
        case sdk::TaskOutcome::Completed: engine::Log::Info("Fetch completed successfully!"); break;
    }
    const sdk::ConfigInfo info = Sdk()->Info();
    switch (info.lastFetchStatus) {
        case sdk::LastFetchStatus::Success:
            // Fetched values take effect only once activated, so this has to precede the reads in
            // RefrectProperties.
            Sdk()->Activate();
            engine::Log::Info("Remote data loaded and ready (last fetch time " + engine::TextForm::DateTime(info.fetchTime) +
                              ")." + Frame());
            RefrectProperties();
            // Reported last, so that the listener already sees the new settings and
            // `isDataFetched` set.
            ReportFetch(true);
            break;
        case sdk::LastFetchStatus::Failure:
            // Another reason, such as the one for a cancelled fetch, logs nothing more here but is
            // still reported as false.
            if (info.lastFetchFailureReason == sdk::FetchFailureReason::Throttled) {
                engine::Log::Info("Fetch throttled until " + engine::TextForm::DateTime(info.throttledEndTime) + Frame());
            } else if (info.lastFetchFailureReason == sdk::FetchFailureReason::Error) {
                engine::Log::Info("Fetch failed for unknown reason" + Frame());
            }
            ReportFetch(false);
            break;
        case sdk::LastFetchStatus::Pending:
            engine::Log::Info("Latest Fetch call still pending." + Frame());
            ReportFetch(false);
            break;
    }
}

void RemoteConfigController::ReportFetch(bool result) {
    // Calling an empty std::function throws, so the callback may be left unassigned.
    if (OnFetchCompleted) OnFetchCompleted(result);
}

void RemoteConfigController::RefrectProperties() {
    RemoteConfigSettings& s = Settings();
    for (const Key& key : kKeys) {
        if (key.text) {
            s.*key.text = Sdk()->GetString(key.name);
        } else {
            s.*key.seconds = static_cast<float>(Sdk()->GetDouble(key.name));
            // Only the warning happens here. The unusable value stays in the field and is saved,
            // so the next start warns about it again.
            WarnIfUnusable(key, s.*key.seconds);
        }
    }
    // Has to follow the loop, which has just replaced the text that the list is parsed from.
    GetShowRateLevels();
    SaveData();
    // Set only after a fetch was applied; values that came from the cache leave it false.
    isDataFetched = true;
}

void RemoteConfigController::LoadData() {
    RemoteConfigSettings& s = Settings();
    for (const Key& key : kKeys) {
        if (key.text) {
            // The current value is the fallback, so a key that was not cached yet keeps its
            // built-in default.
            s.*key.text = engine::Prefs::GetString(key.name, s.*key.text);
        } else {
            s.*key.seconds = engine::Prefs::GetFloat(key.name, s.*key.seconds);
            WarnIfUnusable(key, s.*key.seconds);
        }
    }
    GetShowRateLevels();
}

void RemoteConfigController::SaveData() {
    const RemoteConfigSettings& s = Settings();
    for (const Key& key : kKeys) {
        if (key.text) {
            engine::Prefs::SetString(key.name, s.*key.text);
        } else {
            engine::Prefs::SetFloat(key.name, s.*key.seconds);
        }
    }
}

void RemoteConfigController::GetShowRateLevels() { Settings().showRateLevels = ParseShowRateLevels(Settings().showRateLevelData); }

// For "2|x|9" the pieces are "2" (bar at 1), "x" (bar at 3) and "9" (no bar left), which gives 2
// and 9. An empty text is a single empty piece.
std::vector<int32_t> RemoteConfigController::ParseShowRateLevels(const std::string& text) {
    std::vector<int32_t> levels;
    size_t start = 0;
    for (;;) {
        const size_t bar = text.find('|', start);
        // A view into `text`, not a copy; the last piece runs to the end of the text because no
        // bar closes it.
        const std::string_view piece(text.data() + start, (bar == std::string::npos ? text.size() : bar) - start);
        if (const auto value = engine::TextForm::ParseInt32(piece)) levels.push_back(*value);
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return levels;
}
