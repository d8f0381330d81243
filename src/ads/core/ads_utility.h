#pragma once
// The facade through which all game code uses ads. Full-screen formats go to the mediation
// manager, banners to the banner network manager; interstitial and rewarded requests record
// their placement in AdsPosition first, so revenue reports and impression events carry it.
// Class-level; main thread only.

#include <functional>
#include <string>

class AdsUtility {
public:
    AdsUtility() = delete;

    using ClosedAction = std::function<void()>;
    using SucceededAction = std::function<void()>;
    // (failed, message)
    using CMPCompleted = std::function<void(bool, std::string)>;

    // Starts the mediation SDK; the banner network's SDK starts once the mediation SDK reports.
    static void Initiate();
    static bool IsInitiated();
    static void LoadAndShowCMPFlow(CMPCompleted OnCompleted);
    static bool IsGDPRRegion();
    // Banners are set up once both SDKs have started; the texts are cut at every "\n".
    static void InitializeBanner(const std::string& admobAdaptiveBannerIdChain,
                                 const std::string& admobCollapsibleBannerIdChain, float reloadDelayed);

    // ClosedAction (may be empty) runs exactly once, whether or not an ad appeared.
    static void ShowInterstitialAds(const std::string& position, ClosedAction closedAction);
    // SucceededAction (may be empty) runs only when the reward is earned.
    static void ShowRewardedAds(const std::string& position, SucceededAction succeededAction);
    static bool IsRewardedAdsReady();
    // True only when an app-open show was started.
    static bool ShowAppOpenAds();
    static void ShowCollapsibleBanner();
    // Asks for the collapsible banner after `delayed` real seconds.
    static void ShowCollapsibleBanner(float delayed);
    static void SetBannerVisibility(bool flag);
    static void SetRemovedAds(bool flag);
    static float GetBannerHeightInPixels(bool& bannerSizeReady);

    // Which banner is in use: the mediation manager's (true) or the banner network's (false).
    static bool& useMaxBanner();
};
