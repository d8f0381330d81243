#pragma once
// The game's remotely tuned ad settings: built-in defaults, a cache in the key-value store,
// and one fetch per start-up from the remote configuration service.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/sdk/analytics_sdk.h"
#include "core/singleton_behaviour.h"

// The class-level settings, one set per run, with their built-in defaults. Each is cached
// in the key-value store under its own name.
struct RemoteConfigSettings {
    std::string admobAdaptiveBannerIdChain;
    std::string admobCollapsibleBannerIdChain;
    float admobChainReloadDelayed = 1.0f;
    float interstitialAd_Interval = 25.0f;
    float interstitialAdRewarded_Interval = 20.0f;
    float collapsibleBannerAd_Interval = 5.0f;
    float collapsibleBannerShowDelayTime = 0.3f;
    std::string showRateLevelData = "2|5|9|15|25";
    // Parsed from showRateLevelData.
    std::vector<int32_t> showRateLevels;

    // The durations as the ad managers use them, in seconds. A value that is not finite
    // would hold its wait open for ever, so it counts as the built-in default here; the
    // warning about it is logged once, when it is read from the cache or the service. A
    // negative value is used as it is: its wait ends at once, as one of 0 does. The fields
    // keep what was fetched.
    float InterstitialInterval() const;
    float RewardedInterval() const;
    float CollapsibleInterval() const;
    float CollapsibleShowDelay() const;
    float ChainReloadDelay() const;
};

class RemoteConfigController : public SingletonBehaviour<RemoteConfigController> {
public:
    // The settings the ad managers read at the moment of use.
    static RemoteConfigSettings& Settings();

    // Once per fetch outcome: true after a successful fetch was applied, false otherwise.
    // Assigned (not added to) by the game flow.
    std::function<void(bool)> OnFetchCompleted;
    bool isDataFetched = false;

    // Loads the cache over the defaults, registers the current values as the service's
    // in-app defaults, and starts a fetch.
    void Initialize();
    void FetchDataAsync();

    // Splits "a|b|c" at every "|" and keeps the pieces that read as 32-bit integers.
    static std::vector<int32_t> ParseShowRateLevels(const std::string& text);

private:
    void FetchComplete(sdk::TaskOutcome outcome);
    void RefrectProperties();
    void LoadData();
    void SaveData();
    void GetShowRateLevels();
    void ReportFetch(bool result);
    static sdk::RemoteConfigSdk* Sdk();
};
