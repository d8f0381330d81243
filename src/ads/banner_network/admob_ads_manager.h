#pragma once
// The one component that drives the banner network: an adaptive bottom banner that stays up
// while the game wants banners, and a collapsible one loaded hidden and shown on request,
// each walking its own ad unit id chain with back-off. Game code reaches it only through the
// ads facade; paid impressions go to analytics.
//
// State belongs to the main thread. The SDK's notices arrive on its own threads; loaded,
// load failed, collapsed and the start-up completion are posted to the main loop through the
// SDK's executor before anything is touched. Paid notices are reported to analytics where
// they arrive. Every wait is a real-time routine of this component and ends with it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ads/core/admob_id_chain.h"
#include "platform/engine/routine.h"
#include "platform/sdk/banner_network_sdk.h"
#include "core/singleton_behaviour.h"

class AdMobAdsManager : public SingletonBehaviour<AdMobAdsManager> {
public:
    AdMobAdsManager();
    ~AdMobAdsManager() override;

    // --- lifecycle and revenue ---------------------------------------------------------------
    // Starts the SDK. Initialized turns true on the main loop once the SDK has completed.
    void Initialize();
    bool Initialized() const { return isInitialized; }
    void SetRemovedAds(bool flag);

    // --- banners -------------------------------------------------------------------------------
    // Replaces both chains (each with `reloadDelayed` as its step wait), requests the adaptive
    // banner now and the collapsible one 5 real seconds later.
    void LoadBanner(const std::vector<std::string>& admobAdaptiveBannerIds,
                    const std::vector<std::string>& admobCollapsibleBannerIds, float reloadDelayed);
    void LoadAdaptiveBannerAd();
    void LoadCollapsibleBannerAd();
    void SetBannerAdVisibility(bool flag);
    // True when a show of the collapsible banner was scheduled: it is loaded and the interval
    // since the player last collapsed it has passed.
    bool ShowCollapsibleBannerExternal();
    // Run on this manager: asks for the collapsible banner after `delayed` real seconds.
    engine::Routine ShowCollapsibleBannerExternalDelayed(float delayed);
    // 0 and not ready without an adaptive view; ready once the SDK reports a height above 0.
    float GetAdaptiveBannerHeightInPixels(bool& bannerSizeReady) const;

    // The "collapsible_request_id" extra for this many real seconds since start: whole
    // milliseconds, truncated, in decimal; past the int32 range it stays at 2147483647.
    static std::string CollapsibleRequestId(double realSecondsSinceStart);

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    class BannerListener;
    using Step = void (AdMobAdsManager::*)();

    static sdk::BannerNetworkSdk* Sdk();
    // Reports one paid impression; runs on the SDK's thread and reads no manager state.
    static void AdPaidEvent(const sdk::AdValue& adValue, const std::string& position, const std::string& ad_unit,
                            const std::string& ad_format);

    void OnInitializationComplete();
    // True while `view` (a number given at its creation) is one of the two live views.
    bool IsCurrentView(uint64_t view) const;
    sdk::AdSize AdaptiveSize(sdk::BannerNetworkSdk& network) const;

    void LoadAdaptiveBannerAdDelayed(float delay);
    void LoadCollapsibleBannerAdDelayed(float delay);
    engine::Routine LoadAdaptiveBannerAdAfter(float delay);
    engine::Routine LoadCollapsibleBannerAdAfter(float delay);

    void OnAdaptiveBannerLoaded();
    void OnAdaptiveBannerLoadFailed();
    void OnCollapsibleBannerLoaded();
    void OnCollapsibleBannerLoadFailed();
    void OnCollapsibleBannerAdClosed();
    // The chain walk and back-off shared by both kinds after a failure.
    void OnBannerLoadFailed(AdmobIdChain& chain, int32_t& retryAttempt, void (AdMobAdsManager::*loadDelayed)(float));

    void UpdateBannerAdVisibility();
    engine::Routine ShowCollapsibleBannerDelayed(float delayed);
    void SetCollapsibleBannerInterval(float interval);
    engine::Routine WaitCollapsibleBannerInterval(float interval);

    // The listener of each view; declared before the views so that, when the component goes
    // without its destruction step, the views (which stop their notices) go first.
    std::unique_ptr<BannerListener> adaptiveBannerListener;
    std::unique_ptr<BannerListener> collapsibleBannerListener;

    std::string ad_id_adaptive_banner = "ca-app-pub-5081726354019283/6405918273";
    std::string ad_id_collapsible_banner = "ca-app-pub-5081726354019283/7520364198";
    std::unique_ptr<sdk::BannerView> adaptiveBannerView;
    std::unique_ptr<sdk::BannerView> collapsibleBannerView;
    // Each view gets a number at creation; a posted step names the view it came from.
    uint64_t lastViewNumber = 0;
    uint64_t adaptiveViewNumber = 0;
    uint64_t collapsibleViewNumber = 0;
    engine::RoutineHandle PendingLoadAdaptiveBN;
    engine::RoutineHandle PendingLoadCollapsibleBN;
    int32_t adaptiveBannerRetryAttemp = 0;
    int32_t collapsibleBannerRetryAttemp = 0;
    bool isShowingBannerAd = true;
    bool collapsibleBannerLoaded = false;

public:
    AdmobIdChain idChainAdaptiveBanner{std::vector<std::string>{ad_id_adaptive_banner}};
    AdmobIdChain idChainCollapsibleBanner{std::vector<std::string>{ad_id_collapsible_banner}};

private:
    bool isInitialized = false;
    bool removedAds = false;
    bool doneCollapsibleBannerInterval = true;
};
