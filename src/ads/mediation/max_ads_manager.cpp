/*
 * Turns requests for interstitial, rewarded, app-open and banner ads into mediation SDK calls, and
 * turns the SDK's notices back into callbacks, hub events and analytics. The SDK talks to small
 * listener objects that forward each notice to a manager method. A full-screen show is entered in
 * the shared record before the SDK is asked to show it, and a closing or once-only notice acts
 * only if that record accepts it. Two pieces of state hold ads back between shows: the
 * interstitial gate, reopened by timers, and the app-open lock count, which must return to zero.
 * Closing a show starts the next load and the timers that undo what the show held.
 */
#include "ads/mediation/max_ads_manager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "ads/core/ads_event_manager.h"
#include "ads/core/ads_position.h"
#include "ads/core/ads_request_notices.h"
#include "ads/core/ads_retry_delay.h"
#include "analytics/firebase_controller.h"
#include "platform/engine/class_state.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/text.h"
#include "platform/engine/time.h"
#include "platform/sdk/sdk_registry.h"
#include "remote_config/remote_config_controller.h"

using sdk::FullScreenFormat;

// --- what the SDK calls back ------------------------------------------------------------------

class MAXAdsManager::SdkCallbacks final : public sdk::MediationSdkListener {
public:
    explicit SdkCallbacks(MAXAdsManager& m) : m_(m) {}
    void OnSdkInitialized(const sdk::SdkConfiguration& configuration) override { m_.OnSdkInitializedEvent(configuration); }

private:
    // A plain reference is enough here and in the other listeners: the manager owns them through
    // unique_ptr, so none outlives it. OnDestroy takes them off the SDK before that.
    MAXAdsManager& m_;
};

// Forwards the interstitial notices one to one and keeps no state. Whether a notice still counts
// is decided in the manager, against the show record.
class MAXAdsManager::InterstitialCallbacks final : public sdk::FullScreenAdListener {
public:
    explicit InterstitialCallbacks(MAXAdsManager& m) : m_(m) {}
    void OnAdLoaded(const std::string& id, const sdk::AdInfo& info) override { m_.OnInterstitialLoadedEvent(id, info); }
    void OnAdLoadFailed(const std::string& id, const sdk::AdError& error) override {
        m_.OnInterstitialLoadFailedEvent(id, error);
    }
    void OnAdDisplayFailed(const std::string& id, const sdk::AdError& error, const sdk::AdInfo& info) override {
        m_.OnInterstitialAdFailedToDisplayEvent(id, error, info);
    }
    void OnAdHidden(const std::string& id, const sdk::AdInfo& info) override { m_.OnInterstitialHiddenEvent(id, info); }
    void OnAdDisplayed(const std::string& id, const sdk::AdInfo& info) override { m_.OnInterstitialDisplayedEvent(id, info); }
    void OnAdClicked(const std::string& id, const sdk::AdInfo& info) override { m_.OnInterstitialClickedEvent(id, info); }
    void OnAdRevenuePaid(const std::string& id, const std::optional<sdk::AdInfo>& info) override {
        m_.OnInterstitialAdRevenuePaidEvent(id, info);
    }

private:
    MAXAdsManager& m_;
};

// The only listener that passes on a reward notice, which can arrive before or just after the
// hidden notice.
class MAXAdsManager::RewardedCallbacks final : public sdk::FullScreenAdListener {
public:
    explicit RewardedCallbacks(MAXAdsManager& m) : m_(m) {}
    void OnAdLoaded(const std::string& id, const sdk::AdInfo& info) override { m_.OnRewardedAdLoadedEvent(id, info); }
    void OnAdLoadFailed(const std::string& id, const sdk::AdError& error) override { m_.OnRewardedAdFailedEvent(id, error); }
    void OnAdDisplayFailed(const std::string& id, const sdk::AdError& error, const sdk::AdInfo& info) override {
        m_.OnRewardedAdFailedToDisplayEvent(id, error, info);
    }
    void OnAdDisplayed(const std::string& id, const sdk::AdInfo& info) override { m_.OnRewardedAdDisplayedEvent(id, info); }
    void OnAdClicked(const std::string& id, const sdk::AdInfo& info) override { m_.OnRewardedAdClickedEvent(id, info); }
    void OnAdHidden(const std::string& id, const sdk::AdInfo& info) override { m_.OnRewardedAdDismissedEvent(id, info); }
    void OnAdReceivedReward(const std::string& id, const sdk::AdReward& reward, const sdk::AdInfo& info) override {
        m_.OnRewardedAdReceivedRewardEvent(id, reward, info);
    }
    void OnAdRevenuePaid(const std::string& id, const std::optional<sdk::AdInfo>& info) override {
        m_.OnRewardedAdRevenuePaidEvent(id, info);
    }

private:
    MAXAdsManager& m_;
};

// Clicks and rewards are not overridden, so for app-open ads they stay with the base listener.
class MAXAdsManager::AppOpenCallbacks final : public sdk::FullScreenAdListener {
public:
    explicit AppOpenCallbacks(MAXAdsManager& m) : m_(m) {}
    void OnAdRevenuePaid(const std::string& id, const std::optional<sdk::AdInfo>& info) override {
        m_.OnAppOpenAdRevenuePaidEvent(id, info);
    }
    void OnAdDisplayed(const std::string& id, const sdk::AdInfo& info) override { m_.OnAppOpenAdDisplayedEvent(id, info); }
    void OnAdDisplayFailed(const std::string& id, const sdk::AdError& error, const sdk::AdInfo& info) override {
        m_.OnAppOpenAdDisplayFailedEvent(id, error, info);
    }
    void OnAdHidden(const std::string& id, const sdk::AdInfo& info) override { m_.OnAppOpenAdHiddenEvent(id, info); }
    void OnAdLoaded(const std::string& id, const sdk::AdInfo& info) override { m_.OnAppOpenAdLoadedEvent(id, info); }
    void OnAdLoadFailed(const std::string& id, const sdk::AdError& error) override {
        m_.OnAppOpenAdLoadFailedEvent(id, error);
    }

private:
    MAXAdsManager& m_;
};

// Only paid impressions matter for the banner. Its loading and refreshing are not followed here,
// so there is no retry count for it.
class MAXAdsManager::BannerCallbacks final : public sdk::BannerAdListener {
public:
    explicit BannerCallbacks(MAXAdsManager& m) : m_(m) {}
    void OnAdRevenuePaid(const std::string& id, const std::optional<sdk::AdInfo>& info) override {
        m_.OnBannerAdRevenuePaidEvent(id, info);
    }

private:
    MAXAdsManager& m_;
};

// --- class --------------------------------------------------------------------------------------

MAXAdsManager::MAXAdsManager()
    : sdkCallbacks(std::make_unique<SdkCallbacks>(*this)),
      interstitialCallbacks(std::make_unique<InterstitialCallbacks>(*this)),
      rewardedCallbacks(std::make_unique<RewardedCallbacks>(*this)),
      appOpenCallbacks(std::make_unique<AppOpenCallbacks>(*this)),
      bannerCallbacks(std::make_unique<BannerCallbacks>(*this)) {}

// Defined here and not in the header because the unique_ptr members need the complete listener
// classes to delete them, and those are complete only in this file.
MAXAdsManager::~MAXAdsManager() = default;

// The ad unit ids are read through here at each use and not cached in the manager, so a show and
// its ready check must both go by the same setting.
MAXAdsSettings& MAXAdsManager::Settings() { return engine::ClassState<MAXAdsSettings>::Get(); }

// Looked up afresh on each use and may be null. Callers test it, except where a ready check has
// just returned true, which it cannot do without an SDK.
sdk::MediationSdk* MAXAdsManager::Sdk() { return sdk::SdkRegistry::Current().mediation; }

void MAXAdsManager::OnDestroy() {
    SingletonBehaviour::OnDestroy();
    // A placement waiting for the interstitial on screen still goes on, once; a reward not yet
    // granted is not.
    if (auto closed = std::exchange(InterstitialAd_CloseAction, nullptr)) closed(InterAdCloseReason::ShowFailed);
    RewardedAd_SucceededAction = nullptr;
    // The SDK would otherwise call into a component that no longer exists.
    if (sdk::MediationSdk* s = Sdk()) {
        s->RemoveListener(sdkCallbacks.get());
        s->RemoveAdListener(FullScreenFormat::Interstitial, interstitialCallbacks.get());
        s->RemoveAdListener(FullScreenFormat::Rewarded, rewardedCallbacks.get());
        s->RemoveAdListener(FullScreenFormat::AppOpen, appOpenCallbacks.get());
        s->RemoveBannerListener(bannerCallbacks.get());
    }
}

// On a phone a full-screen ad pauses the app while it covers it, and the app comes back once
// the ad's screen has gone: from then on the ad's hidden notice is due.
void MAXAdsManager::OnAppPause(bool paused) {
    if (paused) {
        AdsPosition::positionAppOpen() = "app_paused";
        // Remembers the format and serial, not a pointer, since the record's slot may hold a later
        // show by the time the app is back.
        if (auto covering = shows.OnScreenNow()) pausedFor = covering;
    } else {
        // The exchange clears the memory, so one pause starts at most one watch routine.
        if (auto covering = std::exchange(pausedFor, std::nullopt)) StartRoutine(CloseIfHiddenNoticeMissing(*covering));
        // If the ad that covered the app is still in the record because its hidden notice has not
        // come, this attempt is refused and no second ad lands on top of the first.
        TryAppOpenAd(/*onResume=*/true);
    }
}

// The SDK sends the hidden notice a moment after the app is back, or, when it misbehaves,
// never: then the ad is taken as closed, or nothing would ever show again.
engine::Routine MAXAdsManager::CloseIfHiddenNoticeMissing(FullScreenShows::Which covering) {
    co_await engine::WaitForRealSeconds(kHiddenNoticeWait);
    // Finds nothing when the real notice came during the wait. The serial also keeps a newer show
    // of the same format from being ended by mistake.
    const auto show = shows.EndWithoutNotice(covering);
    if (!show) co_return;
    engine::Log::Warning("Max " + std::string(FullScreenShows::LogName(covering.format)) +
                         " closed without its hidden notice: taken as closed when the app came back");
    switch (covering.format) {
        case FullScreenFormat::Interstitial:
            // Without a hidden notice, the displayed notice is the only sign that the player saw
            // the ad, so it picks the reason the caller hears.
            InterstitialClosed(*show, show->displayed ? InterAdCloseReason::ShowSucceeded : InterAdCloseReason::ShowFailed);
            break;
        case FullScreenFormat::Rewarded: RewardedClosed(*show); break;
        case FullScreenFormat::AppOpen: AppOpenClosed(); break;
    }
}

// --- initialisation ---------------------------------------------------------------------------

void MAXAdsManager::Initialize(std::function<void()> OnInitialized) {
    // Stored before the SDK is started, so the callback is in place however soon the started
    // notice comes.
    onInitialized = std::move(OnInitialized);
    engine::Log::Info("MaX SDK start: " + engine::TextForm::Number(static_cast<float>(engine::Time::RealTime())));
    if (sdk::MediationSdk* s = Sdk()) {
        // The listener and the key go in before InitializeSdk, which needs the key and whose
        // answer would otherwise have no receiver. Without an SDK, `OnInitialized` is not run.
        s->AddListener(sdkCallbacks.get());
        s->SetSdkKey(Settings().maxSdkKey);
        s->InitializeSdk();
    }
    // Counts from this call and not from the SDK's started notice, so a slow start uses up part or
    // all of the delay.
    StartRoutine(WaitAdsStartDelay());
}

void MAXAdsManager::OnSdkInitializedEvent(const sdk::SdkConfiguration& /*configuration*/) {
    engine::Log::Info("MAX SDK Initialized: " + engine::TextForm::Number(static_cast<float>(engine::Time::RealTime())));
    // Set before the formats are set up and the callback runs, so code called from there already
    // sees Initialized() as true. The banner is not set up here; its owner calls
    // InitializeBannerAds.
    isInitialized = true;
    InitializeAppOpenAds();
    InitializeInterstitialAds();
    InitializeRewardedAds();
    if (onInitialized) onInitialized();
}

void MAXAdsManager::SetRemovedAds(bool flag) {
    // Only the flag changes. Interstitial and app-open requests read it at their next call, a
    // banner already up follows at the next UpdateBannerAdVisibility, and rewarded ads do not look
    // at it.
    if (removedAds != flag) removedAds = flag;
}

// --- the interstitial gate ----------------------------------------------------------------------

engine::Routine MAXAdsManager::WaitAdsStartDelay() {
    doneAdsInterval = false;
    co_await engine::WaitForRealSeconds(10.0f);
    doneAdsInterval = true;
}

void MAXAdsManager::SetAdsInterval(float interval) {
    // Shuts the gate at once, then lets a timer open it. Timers are not cancelled: with 30 s
    // started at 0 and 60 s started at 10, the gate opens at 30 and the one due at 70 finds it
    // already open.
    doneAdsInterval = false;
    StartRoutine(WaitInterstitalAdsInterval(interval));
}

// Several may run at once (an interstitial's and a rewarded ad's); the first to end opens.
engine::Routine MAXAdsManager::WaitInterstitalAdsInterval(float interval) {
    co_await engine::WaitForRealSeconds(interval);
    doneAdsInterval = true;
}

// --- interstitial -------------------------------------------------------------------------------

void MAXAdsManager::InitializeInterstitialAds() {
    if (sdk::MediationSdk* s = Sdk()) s->AddAdListener(FullScreenFormat::Interstitial, interstitialCallbacks.get());
    // The first load waits one real second, while the app-open and rewarded loads go out as soon
    // as their listeners are added.
    StartRoutine(LoadInterstitialAdDelay(1.0f));
}

void MAXAdsManager::LoadInterstitialAd() {
    if (sdk::MediationSdk* s = Sdk()) s->LoadAd(FullScreenFormat::Interstitial, Settings().ad_id_interstitial);
}

bool MAXAdsManager::IsInterstitialLoaded() {
    sdk::MediationSdk* s = Sdk();
    // A missing SDK counts as not loaded. ShowInterstitialAd relies on this when it calls Sdk()
    // without a test of its own.
    return s && s->IsAdReady(FullScreenFormat::Interstitial, Settings().ad_id_interstitial);
}

engine::Routine MAXAdsManager::LoadInterstitialAdDelay(float delay) {
    co_await engine::WaitForRealSeconds(delay);
    LoadInterstitialAd();
}

void MAXAdsManager::ShowInterstitialAd(const std::string& /*position*/,
                                       std::function<void(InterAdCloseReason)> ClosedEvent) {
    // The order of the checks decides the reason given: with ads removed and the gate shut the
    // caller hears None, and with the gate shut and nothing loaded it hears Interval.
    if (removedAds) {
        if (ClosedEvent) ClosedEvent(InterAdCloseReason::None);
        return;
    }
    // Never over another full-screen ad of ours: while one is on screen the gate counts as shut.
    if (!doneAdsInterval || shows.AnyOnScreen()) {
        if (ClosedEvent) ClosedEvent(InterAdCloseReason::Interval);
        return;
    }
    if (!IsInterstitialLoaded()) {
        if (ClosedEvent) ClosedEvent(InterAdCloseReason::Unloaded);
        return;
    }
    // From here the reason is owed later: the callback is kept until the ad closes, fails to
    // display or the manager is destroyed.
    InterstitialAd_CloseAction = std::move(ClosedEvent);
    // The gate is shut for the show itself. The interval proper is counted from the close, through
    // SetAdsInterval.
    doneAdsInterval = false;
    // Recorded before ShowAd, so a notice sent from inside that call already finds its show. In
    // the other order it would be ignored as belonging to no ad on screen.
    shows.Begin(FullScreenFormat::Interstitial, Settings().ad_id_interstitial);
    Sdk()->ShowAd(FullScreenFormat::Interstitial, Settings().ad_id_interstitial, std::nullopt, std::nullopt);
}

void MAXAdsManager::OnInterstitialLoadedEvent(const std::string&, const sdk::AdInfo&) {
    // The count covers failures in a row: after three failures and a load, the next failure is
    // again attempt 1.
    interstitialRetryAttempt = 0;
    engine::Log::Warning("Max Interstitial Ads Loaded");
}

void MAXAdsManager::OnInterstitialLoadFailedEvent(const std::string&, const sdk::AdError&) {
    // Raised before the delay is worked out, so the first failure asks for the delay of attempt 1,
    // not 0.
    ++interstitialRetryAttempt;
    StartRoutine(LoadInterstitialAdDelay(AdsRetryDelay(interstitialRetryAttempt)));
}

void MAXAdsManager::OnInterstitialAdFailedToDisplayEvent(const std::string& adUnitId, const sdk::AdError&,
                                                         const sdk::AdInfo&) {
    // A repeated notice, or one for a show already ended, gets nothing back here, so the caller is
    // not answered twice and no second load or timer starts.
    const auto show = shows.End(FullScreenFormat::Interstitial, adUnitId, "OnAdDisplayFailed");
    if (!show) return;
    // Needed even for a failed show, since a revenue notice may have taken the lock or may still
    // do so within the 5 game seconds.
    StartRoutine(ReleaseAppOpenHold(show->hold));
    // Taken before the call, so a request made from inside the callback keeps its own.
    if (auto closed = std::exchange(InterstitialAd_CloseAction, nullptr)) closed(InterAdCloseReason::ShowFailed);
    SetAdsInterval(RemoteConfigController::Settings().InterstitialInterval());
    LoadInterstitialAd();
}

void MAXAdsManager::OnInterstitialHiddenEvent(const std::string& adUnitId, const sdk::AdInfo&) {
    if (const auto show = shows.End(FullScreenFormat::Interstitial, adUnitId, "OnAdHidden")) {
        // The hidden notice alone counts as success, even if no displayed notice came before it.
        InterstitialClosed(*show, InterAdCloseReason::ShowSucceeded);
    }
}

void MAXAdsManager::InterstitialClosed(const FullScreenShows::Show& show, InterAdCloseReason reason) {
    // The record has already ended this show, so a request made from inside the callback is not
    // refused on its account. The caller hears before the hub's listeners do.
    if (auto closed = std::exchange(InterstitialAd_CloseAction, nullptr)) closed(reason);
    LoadInterstitialAd();
    SetAdsInterval(RemoteConfigController::Settings().InterstitialInterval());
    // Gives back the app-open lock its revenue notice took, even one that comes after this.
    StartRoutine(ReleaseAppOpenHold(show.hold));
    AdsEventManager::NotifyEventInterstitialAdClosed();
}

void MAXAdsManager::OnInterstitialDisplayedEvent(const std::string& adUnitId, const sdk::AdInfo&) {
    // Read later by CloseIfHiddenNoticeMissing to choose between ShowSucceeded and ShowFailed. A
    // notice for a show no longer on screen is dropped without a log line.
    if (auto* show = shows.OnScreen(FullScreenFormat::Interstitial, adUnitId)) show->displayed = true;
}

void MAXAdsManager::OnInterstitialClickedEvent(const std::string&, const sdk::AdInfo&) {}

void MAXAdsManager::OnInterstitialAdRevenuePaidEvent(const std::string& adUnitId,
                                                     const std::optional<sdk::AdInfo>& adInfo) {
    // The paid flag lets one revenue notice per show through, also just after the ad has closed,
    // so an impression is not reported to analytics twice.
    auto* show = shows.Once(FullScreenFormat::Interstitial, adUnitId, &FullScreenShows::Show::paid, "OnAdRevenuePaid");
    if (!show) return;
    ImpressionSuccessEvent(adInfo, "interstitial",
                           AdsPosition::positionInterstitial().value_or(std::string(AdsPosition::none)));
    // Taken even when the notice carries no ad info: only the analytics event is skipped then, and
    // the hub still hears of the impression.
    TakeAppOpenLock(*show);
    AdsEventManager::NotifyEventInterstitialAdRecordImpression();
}

// --- revenue ----------------------------------------------------------------------------------------

void MAXAdsManager::ImpressionSuccessEvent(const std::optional<sdk::AdInfo>& adInfo, const std::string& format,
                                           const std::string& position) {
    // Without ad info there is no amount, network or unit to report, so nothing is logged. Callers
    // do not learn of it and carry on.
    if (!adInfo) return;
    FirebaseController::Instance().LogEventAdsRevenue(position, adInfo->adUnitIdentifier, adInfo->networkName, format,
                                                      adInfo->revenue, "usd");
}

// --- rewarded ---------------------------------------------------------------------------------------

void MAXAdsManager::InitializeRewardedAds() {
    if (sdk::MediationSdk* s = Sdk()) s->AddAdListener(FullScreenFormat::Rewarded, rewardedCallbacks.get());
    LoadRewardedAd();
}

void MAXAdsManager::LoadRewardedAd() {
    if (sdk::MediationSdk* s = Sdk()) s->LoadAd(FullScreenFormat::Rewarded, Settings().ad_id_rewarded);
    // Marks a load as under way, so that ShowRewardedAd does not ask for a second one while the
    // first is unanswered.
    rewardedAdsRequestState = RewardedAdsRequestState::Requested;
}

bool MAXAdsManager::IsRewardedReady() {
    sdk::MediationSdk* s = Sdk();
    // As with the interstitial, true implies there is an SDK, which the unguarded ShowAd call in
    // ShowRewardedAd depends on.
    return s && s->IsAdReady(FullScreenFormat::Rewarded, Settings().ad_id_rewarded);
}

engine::Routine MAXAdsManager::LoadRewardedAdDelay(float delay) {
    co_await engine::WaitForRealSeconds(delay);
    LoadRewardedAd();
    // Cleared once the wait is over, so a set handle means a retry is still waiting and
    // ShowRewardedAd does not try to stop a routine that has done its work.
    loadRewardedAdsDelayHandle = {};
}

void MAXAdsManager::ShowRewardedAd(const std::string& /*position*/, std::function<void()> succeededEvent) {
    // Never over another full-screen ad; the ad stays ready, and the caller hears it as one
    // that cannot be shown yet.
    if (shows.AnyOnScreen()) {
        engine::Log::Warning("Max Rewarded Ads not shown: another full-screen ad is on screen");
        AdsEventManager::NotifyEventRewardedAdsNotReadyCauseLoading();
        return;
    }
    if (IsRewardedReady()) {
        // Both the callback and the record are in place before ShowAd, so a notice arriving during
        // the call finds them.
        RewardedAd_SucceededAction = std::move(succeededEvent);
        shows.Begin(FullScreenFormat::Rewarded, Settings().ad_id_rewarded);
        Sdk()->ShowAd(FullScreenFormat::Rewarded, Settings().ad_id_rewarded, std::nullopt, std::nullopt);
        // The loaded ad is now used up. Watchers hear true again from the next loaded notice.
        AdsEventManager::NotifyEventRewardedAdStateChanged(false);
        return;
    }
    // Checked before any load: offline, a new request would be pointless, so a waiting retry is
    // left to run and the hub gets the internet reason.
    if (!engine::Engine::Current().GetDevice().IsInternetReachable()) {
        AdsEventManager::NotifyEventRewardedAdsNotReadyCauseInternetNotReachable();
        return;
    }
    // The player wants an ad now, so a waiting retry is cut short. If attempt 4 is waiting out its
    // delay, it is stopped, the state is Failed and the load below goes out at once; the attempt
    // count stays at 4.
    if (loadRewardedAdsDelayHandle) {
        StopRoutine(loadRewardedAdsDelayHandle);
        loadRewardedAdsDelayHandle = {};
    }
    // Any state but Requested leads to a load, including Succeeded, since the ready check above
    // has just said that the ad is not usable.
    if (rewardedAdsRequestState != RewardedAdsRequestState::Requested) LoadRewardedAd();
    AdsEventManager::NotifyEventRewardedAdsNotReadyCauseLoading();
}

void MAXAdsManager::OnRewardedAdLoadedEvent(const std::string&, const sdk::AdInfo&) {
    engine::Log::Warning("Max Rewarded Ads Loaded");
    // State and count are settled before the hub is told, so a listener that reacts by asking for
    // a show meets the new values.
    rewardedAdsRequestState = RewardedAdsRequestState::Succeeded;
    rewardedRetryAttempt = 0;
    AdsEventManager::NotifyEventRewardedAdStateChanged(true);
}

void MAXAdsManager::OnRewardedAdFailedEvent(const std::string&, const sdk::AdError&) {
    rewardedAdsRequestState = RewardedAdsRequestState::Failed;
    ++rewardedRetryAttempt;
    // The handle is kept, unlike for the other formats, so that a request from the player can
    // replace the wait.
    loadRewardedAdsDelayHandle = StartRoutine(LoadRewardedAdDelay(AdsRetryDelay(rewardedRetryAttempt)));
}

void MAXAdsManager::OnRewardedAdFailedToDisplayEvent(const std::string& adUnitId, const sdk::AdError&, const sdk::AdInfo&) {
    const auto show = shows.End(FullScreenFormat::Rewarded, adUnitId, "OnAdDisplayFailed");
    if (!show) return;
    // The same release as after a normal close, because the show is over and its revenue notice
    // may come on either side of this one.
    StartRoutine(ReleaseAppOpenHold(show->hold));
    rewardedAdsRequestState = RewardedAdsRequestState::None;
    LoadRewardedAd();
}

void MAXAdsManager::OnRewardedAdDisplayedEvent(const std::string& adUnitId, const sdk::AdInfo&) {
    if (auto* show = shows.OnScreen(FullScreenFormat::Rewarded, adUnitId)) show->displayed = true;
}

void MAXAdsManager::OnRewardedAdClickedEvent(const std::string&, const sdk::AdInfo&) {}

void MAXAdsManager::OnRewardedAdDismissedEvent(const std::string& adUnitId, const sdk::AdInfo&) {
    if (const auto show = shows.End(FullScreenFormat::Rewarded, adUnitId, "OnAdHidden")) RewardedClosed(*show);
}

void MAXAdsManager::RewardedClosed(const FullScreenShows::Show& show) {
    // Holds only until the next line, where LoadRewardedAd sets Requested. The success callback is
    // left alone on purpose of order: its reward may still be in the short delay, or its notice
    // may come just after the close.
    rewardedAdsRequestState = RewardedAdsRequestState::None;
    LoadRewardedAd();
    // A rewarded ad shuts the interstitial gate too, with its own interval, so an interstitial
    // does not follow straight after it.
    SetAdsInterval(RemoteConfigController::Settings().RewardedInterval());
    StartRoutine(ReleaseAppOpenHold(show.hold));
    AdsEventManager::NotifyEventRewardedAdClosed();
}

void MAXAdsManager::OnRewardedAdReceivedRewardEvent(const std::string& adUnitId, const sdk::AdReward&, const sdk::AdInfo&) {
    // One reward per show: the rewarded flag stops a repeated notice before it can start a second
    // routine.
    if (!shows.Once(FullScreenFormat::Rewarded, adUnitId, &FullScreenShows::Show::rewarded, "OnAdReceivedReward")) return;
    StartRoutine(InvokeRewardedAdsSucceeded_Delayed());
}

engine::Routine MAXAdsManager::InvokeRewardedAdsSucceeded_Delayed() {
    co_await engine::WaitForRealSeconds(0.25f);
    // Taken before the call: a second reward notice finds nothing, and a show requested from
    // inside the reward keeps its own callback.
    if (auto succeeded = std::exchange(RewardedAd_SucceededAction, nullptr)) succeeded();
}

void MAXAdsManager::OnRewardedAdRevenuePaidEvent(const std::string& adUnitId, const std::optional<sdk::AdInfo>& adInfo) {
    auto* show = shows.Once(FullScreenFormat::Rewarded, adUnitId, &FullScreenShows::Show::paid, "OnAdRevenuePaid");
    if (!show) return;
    ImpressionSuccessEvent(adInfo, "rewarded", AdsPosition::positionRewarded().value_or(std::string(AdsPosition::none)));
    // Same lock as for interstitials, so coming back from a rewarded ad does not bring up an
    // app-open ad.
    TakeAppOpenLock(*show);
    AdsEventManager::NotifyEventRewardedAdRecordImpression();
}

// --- banner -------------------------------------------------------------------------------------------

void MAXAdsManager::InitializeBannerAds() {
    // Added even when ads are removed; only the creation and the height report below are skipped
    // then.
    if (sdk::MediationSdk* s = Sdk()) s->AddBannerListener(bannerCallbacks.get());
    if (removedAds) return;
    StartRoutine(CreateBannerAdDelayed(0.5f));
    // Reports the height before the banner exists, so layout can make room early. CreateBannerAd
    // reports it again half a second later.
    ReportBannerHeight();
}

engine::Routine MAXAdsManager::CreateBannerAdDelayed(float delayed) {
    co_await engine::WaitForRealSeconds(delayed);
    CreateBannerAd();
}

void MAXAdsManager::CreateBannerAd() {
    const std::string& id = Settings().ad_id_banner;
    if (sdk::MediationSdk* s = Sdk()) {
        s->CreateBanner(id, sdk::BannerPosition::BottomCenter);
        s->SetBannerExtraParameter(id, "adaptive_banner", "true");
        s->UpdateBannerPosition(id, sdk::BannerPosition::BottomCenter);
    }
    // Applies what was asked for before the banner existed: after SetBannerAdVisibility(false), or
    // during an app-open ad, it starts out hidden.
    UpdateBannerAdVisibility();
    if (sdk::MediationSdk* s = Sdk()) s->SetBannerBackgroundColor(id, engine::Color{0.0f, 0.0f, 0.0f, 1.0f});
    ReportBannerHeight();
}

void MAXAdsManager::ReportBannerHeight() {
    sdk::MediationSdk* s = Sdk();
    // The SDK's height times the screen density gives pixels: a height of 50 at density 3 is
    // reported as 150. Without an SDK the height is 0, which reads as not ready.
    bannerHeight = s ? s->GetAdaptiveBannerHeight(-1.0f) * s->GetScreenDensity() : 0.0f;
    AdsEventManager::NotifyEventBannerResized(bannerHeight);
}

void MAXAdsManager::SetBannerAdVisibility(bool flag) {
    // Keeps the wish apart from what is on screen, so that it still holds after an app-open ad has
    // hidden the banner for a while.
    isShowingBanner = flag;
    UpdateBannerAdVisibility();
}

void MAXAdsManager::UpdateBannerAdVisibility() {
    sdk::MediationSdk* s = Sdk();
    if (!s) return;
    // Any one of the three hides the banner. The flags are read afresh each time, so whoever
    // changes one must call this method for it to take effect.
    if (!isShowingBanner || removedAds || isShowingAppOpenAds) {
        s->HideBanner(Settings().ad_id_banner);
    } else {
        s->ShowBanner(Settings().ad_id_banner);
    }
}

float MAXAdsManager::GetBannerHeightInPixels(bool& bannerSizeReady) const {
    // Zero stands for no height known yet, so callers should test the flag before laying anything
    // out by the value.
    bannerSizeReady = bannerHeight > 0.0f;
    return bannerHeight;
}

void MAXAdsManager::OnBannerAdRevenuePaidEvent(const std::string&, const std::optional<sdk::AdInfo>& adInfo) {
    // There is no once-only check as for the full-screen formats: a banner has no show record, and
    // each notice with ad info is logged as its own impression.
    ImpressionSuccessEvent(adInfo, "banner", AdsPosition::positionBanner());
}

// --- app-open ---------------------------------------------------------------------------------------

void MAXAdsManager::InitializeAppOpenAds() {
    if (sdk::MediationSdk* s = Sdk()) s->AddAdListener(FullScreenFormat::AppOpen, appOpenCallbacks.get());
    LoadAppOpenAd();
}

void MAXAdsManager::LoadAppOpenAd() {
    if (sdk::MediationSdk* s = Sdk()) s->LoadAd(FullScreenFormat::AppOpen, Settings().ad_id_appopen);
}

engine::Routine MAXAdsManager::LoadAppOpenAdDelay(float delayTime) {
    co_await engine::WaitForRealSeconds(delayTime);
    LoadAppOpenAd();
}

bool MAXAdsManager::IsAppOpenAdAvailable() {
    sdk::MediationSdk* s = Sdk();
    return s && s->IsAdReady(FullScreenFormat::AppOpen, Settings().ad_id_appopen);
}

AppOpenAnswer MAXAdsManager::AppOpenRefusal() {
    if (removedAds) return AppOpenAnswer::AdsRemoved;
    if (blockAppOpenAd != 0) return AppOpenAnswer::Locked;  // a negative count holds the lock too
    // Both are needed: the flag is set only by the displayed notice, while the record counts a
    // show from its request and covers the other formats too.
    if (isShowingAppOpenAds || shows.AnyOnScreen()) return AppOpenAnswer::OnScreen;
    if (!IsAppOpenAdAvailable()) return AppOpenAnswer::NotLoaded;
    // In seconds since the epoch as doubles: the never-loaded stamp is the earliest time
    // there is, and subtracting it as a time point would overflow.
    using Seconds = std::chrono::duration<double>;
    // An ad loaded 5400 s ago is 1.5 hours old and passes; at 7200 s the age is exactly 2.0 and
    // the ad counts as expired. A never-loaded stamp gives a huge age, which expires as well.
    const double ageHours =
        (Seconds(engine::Time::UtcNow().time_since_epoch()).count() - Seconds(appOpenAdLoadTime.time_since_epoch()).count()) /
        3600.0;
    if (!(ageHours < 2.0)) return AppOpenAnswer::Expired;
    return AppOpenAnswer::Shown;
}

bool MAXAdsManager::ShowAppOpenAd() { return TryAppOpenAd(/*onResume=*/false); }

bool MAXAdsManager::TryAppOpenAd(bool onResume) {
    const AppOpenAnswer answer = AppOpenRefusal();
    if (answer == AppOpenAnswer::Shown) {
        // Entered first for the same reason as the other formats: the SDK's notices are matched
        // against this record.
        shows.Begin(FullScreenFormat::AppOpen, Settings().ad_id_appopen);
        Sdk()->ShowAd(FullScreenFormat::AppOpen, Settings().ad_id_appopen, std::nullopt, std::nullopt);
        AdsEventManager::NotifyEventAppOpenAdReadyToShow();
    }
    // Raised for refusals as well as for shows, so watchers get one answer per attempt, with its
    // reason and whether a resume caused it.
    AdsRequestNotices::Current().appOpenAnswered.Raise(AdsPosition::positionAppOpen(), answer, onResume);
    return answer == AppOpenAnswer::Shown;
}

// Locks add up, and each needs its own unlock: after two blocks and one unlock the count is still
// 1 and app-open ads stay refused.
void MAXAdsManager::BlockAppOpenAds() { ++blockAppOpenAd; }

void MAXAdsManager::UnlockAppOpenAds() { StartRoutine(UnlockAppOpenAdsDelayed()); }

// A paid impression holds app-open ads back (an app resume right after it must not bring
// another ad) until 5 game seconds after its ad has gone, whichever notice comes first: one
// lock per shown ad. A revenue notice later than that finds the lock given back and takes
// none, so a missing or repeated notice never leaves the count off zero.
void MAXAdsManager::TakeAppOpenLock(FullScreenShows::Show& show) {
    FullScreenShows::AppOpenHold& hold = *show.hold;
    // Say the ad goes at 20 s, so its hold is given back at 25 s. Revenue at 10 s or at 23 s takes
    // the lock, and it drops at 25 s; revenue at 27 s finds it released and leaves the count
    // alone.
    if (hold.taken || hold.released) return;
    hold.taken = true;
    ++blockAppOpenAd;
}

engine::Routine MAXAdsManager::ReleaseAppOpenHold(std::shared_ptr<FullScreenShows::AppOpenHold> hold) {
    co_await engine::WaitForSeconds(5.0f);
    // Set whether or not the lock was taken, which is what turns later revenue notices away. Start
    // this routine once per show: `taken` is not cleared, so a second run would lower the count
    // again.
    hold->released = true;
    if (hold->taken) --blockAppOpenAd;
}

// Game seconds: the lock does not drop while the game stands still.
engine::Routine MAXAdsManager::UnlockAppOpenAdsDelayed() {
    co_await engine::WaitForSeconds(5.0f);
    // Must match one earlier increment. Nothing stops the count at zero, and a negative count
    // refuses app-open ads just as a positive one does.
    --blockAppOpenAd;
}

void MAXAdsManager::OnAppOpenAdLoadedEvent(const std::string&, const sdk::AdInfo&) {
    // The age check in AppOpenRefusal counts from here, so each load gives the ad a fresh two
    // hours.
    appOpenAdLoadTime = engine::Time::UtcNow();
}

// The count is never reset: after the sixth failure of the run every retry waits 128 s.
void MAXAdsManager::OnAppOpenAdLoadFailedEvent(const std::string&, const sdk::AdError&) {
    ++appOpenRetryAttemp;
    StartRoutine(LoadAppOpenAdDelay(AdsRetryDelay(appOpenRetryAttemp)));
}

void MAXAdsManager::OnAppOpenAdDisplayedEvent(const std::string& adUnitId, const sdk::AdInfo&) {
    auto* show = shows.OnScreen(FullScreenFormat::AppOpen, adUnitId);
    if (!show) {
        // OnScreen does not log by itself, so the ignored notice is logged here. Letting it
        // through would hide the banner with no closing notice due to bring it back.
        FullScreenShows::Ignored(FullScreenFormat::AppOpen, "OnAdDisplayed", "no such ad is on screen");
        return;
    }
    show->displayed = true;
    isShowingAppOpenAds = true;
    UpdateBannerAdVisibility();
}

void MAXAdsManager::OnAppOpenAdRevenuePaidEvent(const std::string& adUnitId, const std::optional<sdk::AdInfo>& adInfo) {
    // No lock is taken here, unlike for the other two formats, because AppOpenClosed takes one
    // itself whether or not the ad was paid.
    if (!shows.Once(FullScreenFormat::AppOpen, adUnitId, &FullScreenShows::Show::paid, "OnAdRevenuePaid")) return;
    ImpressionSuccessEvent(adInfo, "app_open", AdsPosition::positionAppOpen());
}

void MAXAdsManager::OnAppOpenAdHiddenEvent(const std::string& adUnitId, const sdk::AdInfo&) {
    if (shows.End(FullScreenFormat::AppOpen, adUnitId, "OnAdHidden")) AppOpenClosed();
}

void MAXAdsManager::AppOpenClosed() {
    // The app-open ad's own lock: none comes straight after it.
    ++blockAppOpenAd;
    StartRoutine(UnlockAppOpenAdsDelayed());
    // Cleared before UpdateBannerAdVisibility runs, or the banner would stay hidden after the ad
    // has gone.
    isShowingAppOpenAds = false;
    LoadAppOpenAd();
    UpdateBannerAdVisibility();
    AdsEventManager::NotifyEventAppOpenAdClosed();
}

void MAXAdsManager::OnAppOpenAdDisplayFailedEvent(const std::string& adUnitId, const sdk::AdError&, const sdk::AdInfo&) {
    // Nothing was shown, so no lock is taken as after a real close. The hub still gets the closed
    // event, so whoever waits for the end of the ad can go on.
    if (!shows.End(FullScreenFormat::AppOpen, adUnitId, "OnAdDisplayFailed")) return;
    LoadAppOpenAd();
    AdsEventManager::NotifyEventAppOpenAdClosed();
}
