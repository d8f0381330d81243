#pragma once
// The first component of the game scene: starts analytics, remote configuration and both ad
// SDKs in their order, wires the ad event hub to analytics and to the loading cover, opens
// the cover, and saves on pause and quit.

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/connection.h"
#include "platform/engine/object.h"
#include "startup/loading_view.h"

class GameFlow : public engine::Component {
public:
    // The scene's loading cover; set in the scene before the object is first activated.
    engine::Ref<LoadingView> loadingView;

    // Saves the user record, then flushes the whole key-value store.
    void SaveData();

    // For scene controls; nothing in the game calls them.
    void ShowInterAds();
    void ShowRewardAds();
    void ShowCollapsibleBannerAds();

    // The two banner chains the banners always get, whatever remote configuration says.
    static constexpr const char* kAdaptiveBannerIdChain = "ca-app-pub-6619047352801736/3048576120";
    static constexpr const char* kCollapsibleBannerIdChain = "ca-app-pub-6619047352801736/9135027486";

protected:
    // The start-up sequence, within this one frame.
    void OnCreate() override;
    void OnAppPause(bool pause) override;
    void OnAppQuit() override;

private:
    void OnFirebaseReady();
    void OnRemoteConfigFetched(bool result);
    void SubscribeToAdEvents();

    // To the hub and the analytics controller; they end with this component.
    std::vector<engine::Connection> connections;
};
