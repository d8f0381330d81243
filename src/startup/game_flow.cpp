#include "startup/game_flow.h"

#include <string>

#include "ads/core/ads_event_manager.h"
#include "ads/core/ads_position.h"
#include "ads/core/ads_utility.h"
#include "analytics/firebase_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/prefs.h"
#include "platform/engine/time.h"
#include "remote_config/remote_config_controller.h"
#include "startup/user_data.h"

// The controllers and the hub stay for the whole run; this component may not (a scene load
// destroys it). The continuations and the cover's handlers therefore hold a weak reference
// to it and do nothing once it has gone.

void GameFlow::OnCreate() {
    engine::Time::SetTargetFrameRate(60);
    AdsPosition::positionBanner() = "banner_gameplay";
    AdsPosition::positionAppOpen() = "app_open";
    UserData::Load(false);
    AdsUtility::Initiate();
    AdsUtility::SetRemovedAds(false);

    FirebaseController& analytics = FirebaseController::Instance();
    if (analytics.IsReady()) {
        OnFirebaseReady();
    } else {
        engine::Ref<GameFlow> self(this);
        analytics.OnFirebaseReady.Subscribe(engine::Event<>::Handler::FromCallable(this, [self] {
            if (self) self.Get()->OnFirebaseReady();
        }));
    }

    SubscribeToAdEvents();

    if (loadingView) {
        loadingView->OpenAsStartLoading();
    } else {
        engine::Log::Error("GameFlow has no loading view: the game starts without its loading cover.", this);
    }
}

void GameFlow::SubscribeToAdEvents() {
    using Hub = AdsEventManager;
    engine::Ref<GameFlow> self(this);
    // Each lambda has its own type, so one identity serves them all.
    auto handler = [this](auto body) { return Hub::Callback::FromCallable(this, std::move(body)); };

    // The impression events need nothing of this component; they are logged for the whole run.
    Hub::OnInterstitialAdRecordImpression().Subscribe(handler(
        [] { FirebaseController::Instance().LogEvent("inter_" + AdsPosition::positionInterstitial().value_or("")); }));
    Hub::OnRewardedAdRecordImpression().Subscribe(handler(
        [] { FirebaseController::Instance().LogEvent("reward_" + AdsPosition::positionRewarded().value_or("")); }));
    Hub::OnAppOpenAdReadyToShow().Subscribe(handler([self] {
        if (!self) return;
        const engine::Ref<LoadingView>& cover = self->loadingView;
        if (cover && !cover->IsShowing()) cover->Open();
    }));
    Hub::OnAppOpenAdClosed().Subscribe(handler([self] {
        if (!self) return;
        const engine::Ref<LoadingView>& cover = self->loadingView;
        if (cover && cover->IsShowing()) cover->Close();
    }));
    Hub::OnRewardedAdsNotReadyCauseLoading().Subscribe(handler([] {}));
    Hub::OnRewardedAdsNotReadyCauseNoInternet().Subscribe(handler([] {}));
}

void GameFlow::OnFirebaseReady() {
    FirebaseController& analytics = FirebaseController::Instance();
    RemoteConfigController& remoteConfig = RemoteConfigController::Instance();
    engine::Ref<GameFlow> self(this);
    remoteConfig.OnFetchCompleted = [self](bool result) {
        if (self) self.Get()->OnRemoteConfigFetched(result);
    };
    remoteConfig.Initialize();
    analytics.SetUserId(GetSceneObject().GetEngine().GetDevice().UniqueIdentifier());
}

void GameFlow::OnRemoteConfigFetched(bool /*result*/) {
    // Memory only: the cache keeps what the fetch brought.
    RemoteConfigSettings& settings = RemoteConfigController::Settings();
    settings.admobAdaptiveBannerIdChain = kAdaptiveBannerIdChain;
    settings.admobCollapsibleBannerIdChain = kCollapsibleBannerIdChain;
    AdsUtility::InitializeBanner(settings.admobAdaptiveBannerIdChain, settings.admobCollapsibleBannerIdChain,
                                 settings.ChainReloadDelay());
}

void GameFlow::SaveData() {
    UserData::Save();
    // Also writes what other parts of the game left in memory, such as the remote
    // configuration cache.
    engine::Prefs::Save();
}

void GameFlow::OnAppPause(bool pause) {
    if (pause) SaveData();
}

void GameFlow::OnAppQuit() { SaveData(); }

void GameFlow::ShowInterAds() { AdsUtility::ShowInterstitialAds("", nullptr); }

void GameFlow::ShowRewardAds() { AdsUtility::ShowRewardedAds("", nullptr); }

void GameFlow::ShowCollapsibleBannerAds() { AdsUtility::ShowCollapsibleBanner(1.0f); }
