#pragma once
// The one component that drives the mediation SDK: interstitial, rewarded and app-open ads,
// and an optional bottom banner. Game code reaches it only through the ads facade; outcomes
// go out through AdsEventManager, paid impressions to analytics.
//
// Everything here runs on the main thread, SDK notices included; there are no locks. Every
// delay is a routine owned by this component: it ends with it. A full-screen ad whose hidden
// notice has not come a second after the app is back from it is taken as closed.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ads/core/ads_request_notices.h"
#include "ads/core/inter_ad_close_reason.h"
#include "ads/core/reported_value.h"
#include "ads/mediation/full_screen_shows.h"
#include "platform/engine/clock.h"
#include "platform/engine/routine.h"
#include "platform/sdk/mediation_sdk.h"
#include "core/singleton_behaviour.h"

// The class-level settings, one set per run. The program may override them from its
// configuration before the manager initialises; nothing changes them at run time. The SDK
// key is a secret: it is handed to the SDK and never logged.
struct MAXAdsSettings {
    std::string maxSdkKey = "Kd3Jq8Wm1Rz6Tv0Yp5Hn2Lx7Gb4Fc9Sa-Ue3Io8Pk1Zy6Xw0Vr5Bt2Nq7Mh4Jg9Df-Ls3Ca8Ek1Oy6Iu0Aw5Rz";
    std::string ad_id_interstitial = "07d9b3e2c8a15f64";
    std::string ad_id_rewarded = "9b1e04c7a6d2f385";
    std::string ad_id_banner = "e5c28d10b9f4a617";
    std::string ad_id_appopen = "b6f0a9d3e4c71285";
};

class MAXAdsManager : public SingletonBehaviour<MAXAdsManager> {
public:
    enum class RewardedAdsRequestState : int32_t { None = 0, Requested = 1, Succeeded = 2, Failed = 3 };

    MAXAdsManager();
    ~MAXAdsManager() override;

    static MAXAdsSettings& Settings();

    // --- lifecycle and interstitials ---------------------------------------------------------
    // Starts the SDK. When it reports that it has started, the app-open, interstitial and
    // rewarded formats are set up, then `OnInitialized` (may be empty) runs. The interstitial
    // gate stays closed for the first 10 real seconds after this call.
    void Initialize(std::function<void()> OnInitialized);
    bool Initialized() const { return isInitialized; }
    // `ClosedEvent` (may be empty) gets exactly one reason per call: at once when nothing is
    // shown (`Interval` also while another full-screen ad is on screen), or when the shown ad
    // closes or fails to display, or `ShowFailed` when this manager goes first. `position` is
    // not read; the facade has recorded it in AdsPosition.
    void ShowInterstitialAd(const std::string& position, std::function<void(InterAdCloseReason)> ClosedEvent);
    void SetRemovedAds(bool flag);
    void InitializeInterstitialAds();

    // --- rewarded ---------------------------------------------------------------------------
    // `succeededEvent` (may be empty) runs a quarter of a real second after the player has
    // earned the reward. When no ad is ready it is dropped and the hub tells why; while another
    // full-screen ad is on screen it is dropped with a log line, and the hub says "loading".
    void ShowRewardedAd(const std::string& position, std::function<void()> succeededEvent);
    bool IsRewardedReady();
    void InitializeRewardedAds();

    // --- banner and app-open ----------------------------------------------------------------
    void InitializeBannerAds();
    void SetBannerAdVisibility(bool flag);
    void UpdateBannerAdVisibility();
    float GetBannerHeightInPixels(bool& bannerSizeReady) const;
    void InitializeAppOpenAds();
    void LoadAppOpenAd();
    engine::Routine LoadAppOpenAdDelay(float delayTime);
    bool IsAppOpenAdAvailable();
    // True only when a show was started (never over another full-screen ad).
    bool ShowAppOpenAd();
    void BlockAppOpenAds();
    // Drops the lock by one, 5 game seconds from now.
    void UnlockAppOpenAds();
    bool IsShowingAppOpenAds() const { return isShowingAppOpenAds; }
    // Whether an interstitial may be shown now (start delay and intervals over); for watchers.
    bool InterstitialGateOpen() const { return doneAdsInterval; }
    // Real seconds from the app's return until the full-screen ad it was paused for, if its
    // hidden notice has not come, is taken as closed.
    static constexpr float kHiddenNoticeWait = 1.0f;

protected:
    void OnAppPause(bool paused) override;
    void OnDestroy() override;

private:
    class SdkCallbacks;
    class InterstitialCallbacks;
    class RewardedCallbacks;
    class AppOpenCallbacks;
    class BannerCallbacks;

    static sdk::MediationSdk* Sdk();
    // Why ShowAppOpenAd would refuse now (Shown when it would not).
    AppOpenAnswer AppOpenRefusal();
    // ShowAppOpenAd, telling the watchers whether the app's resume asked for it.
    bool TryAppOpenAd(bool onResume);

    void OnSdkInitializedEvent(const sdk::SdkConfiguration& configuration);
    void SetAdsInterval(float interval);
    void LoadInterstitialAd();
    bool IsInterstitialLoaded();
    void ImpressionSuccessEvent(const std::optional<sdk::AdInfo>& adInfo, const std::string& format,
                                const std::string& position);

    void OnInterstitialLoadedEvent(const std::string& adUnitId, const sdk::AdInfo& adInfo);
    void OnInterstitialLoadFailedEvent(const std::string& adUnitId, const sdk::AdError& error);
    void OnInterstitialAdFailedToDisplayEvent(const std::string& adUnitId, const sdk::AdError& error,
                                              const sdk::AdInfo& adInfo);
    void OnInterstitialHiddenEvent(const std::string& adUnitId, const sdk::AdInfo& adInfo);
    void OnInterstitialDisplayedEvent(const std::string& adUnitId, const sdk::AdInfo& adInfo);
    void OnInterstitialClickedEvent(const std::string& adUnitId, const sdk::AdInfo& adInfo);
    void OnInterstitialAdRevenuePaidEvent(const std::string& adUnitId, const std::optional<sdk::AdInfo>& adInfo);

    void LoadRewardedAd();
    void OnRewardedAdLoadedEvent(const std::string& adUnitId, const sdk::AdInfo& adInfo);
    void OnRewardedAdFailedEvent(const std::string& adUnitId, const sdk::AdError& error);
    void OnRewardedAdFailedToDisplayEvent(const std::string& adUnitId, const sdk::AdError& error,
                                          const sdk::AdInfo& adInfo);
    void OnRewardedAdDisplayedEvent(const std::string& adUnitId, const sdk::AdInfo& adInfo);
    void OnRewardedAdClickedEvent(const std::string& adUnitId, const sdk::AdInfo& adInfo);
    void OnRewardedAdDismissedEvent(const std::string& adUnitId, const sdk::AdInfo& adInfo);
    void OnRewardedAdReceivedRewardEvent(const std::string& adUnitId, const sdk::AdReward& reward,
                                         const sdk::AdInfo& adInfo);
    void OnRewardedAdRevenuePaidEvent(const std::string& adUnitId, const std::optional<sdk::AdInfo>& adInfo);

    void CreateBannerAd();
    void ReportBannerHeight();
    void OnBannerAdRevenuePaidEvent(const std::string& adUnitId, const std::optional<sdk::AdInfo>& adInfo);
    void OnAppOpenAdRevenuePaidEvent(const std::string& adUnitId, const std::optional<sdk::AdInfo>& adInfo);
    void OnAppOpenAdDisplayedEvent(const std::string& adUnitId, const sdk::AdInfo& adInfo);
    void OnAppOpenAdDisplayFailedEvent(const std::string& adUnitId, const sdk::AdError& error, const sdk::AdInfo& adInfo);
    void OnAppOpenAdHiddenEvent(const std::string& adUnitId, const sdk::AdInfo& adInfo);
    void OnAppOpenAdLoadedEvent(const std::string& adUnitId, const sdk::AdInfo& adInfo);
    void OnAppOpenAdLoadFailedEvent(const std::string& adUnitId, const sdk::AdError& error);

    engine::Routine WaitAdsStartDelay();
    engine::Routine WaitInterstitalAdsInterval(float interval);
    engine::Routine LoadInterstitialAdDelay(float delay);
    engine::Routine LoadRewardedAdDelay(float delay);
    engine::Routine InvokeRewardedAdsSucceeded_Delayed();
    engine::Routine CreateBannerAdDelayed(float delayed);
    engine::Routine UnlockAppOpenAdsDelayed();
    // What an ad's hidden notice runs, also when the notice never came.
    void InterstitialClosed(const FullScreenShows::Show& show, InterAdCloseReason reason);
    void RewardedClosed(const FullScreenShows::Show& show);
    void AppOpenClosed();
    engine::Routine CloseIfHiddenNoticeMissing(FullScreenShows::Which covering);
    void TakeAppOpenLock(FullScreenShows::Show& show);
    // 5 game seconds after a shown ad has gone: gives back the lock it took, if it took one.
    engine::Routine ReleaseAppOpenHold(std::shared_ptr<FullScreenShows::AppOpenHold> hold);

    std::function<void(InterAdCloseReason)> InterstitialAd_CloseAction;
    std::function<void()> RewardedAd_SucceededAction;
    ReportedValue<bool> doneAdsInterval{false, &AdsRequestNotices::ReportInterstitialGate};
    int32_t interstitialRetryAttempt = 0;
    int32_t rewardedRetryAttempt = 0;
    bool isInitialized = false;
    bool isShowingBanner = true;
    float bannerHeight = 0.0f;
    bool isShowingAppOpenAds = false;
    ReportedValue<int32_t> blockAppOpenAd{0, &AdsRequestNotices::ReportAppOpenLock};
    engine::UtcTime appOpenAdLoadTime = engine::UtcTime::min();
    int32_t appOpenRetryAttemp = 0;
    engine::RoutineHandle loadRewardedAdsDelayHandle;
    RewardedAdsRequestState rewardedAdsRequestState = RewardedAdsRequestState::None;
    bool removedAds = false;
    // Which full-screen ad is on screen, and what each shown one has been told and has taken.
    FullScreenShows shows;
    // The ad on screen when the app was paused: its screen has gone when the app comes back.
    std::optional<FullScreenShows::Which> pausedFor;

    std::function<void()> onInitialized;
    // What the SDK calls back. They stay registered while this component lives.
    std::unique_ptr<SdkCallbacks> sdkCallbacks;
    std::unique_ptr<InterstitialCallbacks> interstitialCallbacks;
    std::unique_ptr<RewardedCallbacks> rewardedCallbacks;
    std::unique_ptr<AppOpenCallbacks> appOpenCallbacks;
    std::unique_ptr<BannerCallbacks> bannerCallbacks;
};
