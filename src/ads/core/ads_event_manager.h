#pragma once
// The class-level hub of ad outcomes: the ad managers notify, game code subscribes, and
// neither knows the other. One set of lists per run of the app.
//
// Subscribing is safe from any thread; a notification runs its callbacks on the caller's
// thread, in subscription order, over the list it loaded when it began (a subscription made
// meanwhile counts from the next notification). Every raiser in the game raises on the main
// thread. The hub's lists are made at their first use in a run, which may come from any
// thread (class-level state is created under a lock).

#include "platform/engine/concurrent_event.h"
#include "platform/engine/delegate.h"

class AdsEventManager {
public:
    AdsEventManager() = delete;

    using Callback = engine::Delegate<void()>;
    using HeightCallback = engine::Delegate<void(float)>;
    using StateCallback = engine::Delegate<void(bool)>;

    // The ten events, in declared order. Subscribe adds at the end; Unsubscribe removes the
    // most recently added equal callback.
    static engine::ConcurrentEvent<float>& OnBannerResized();  // banner height in pixels
    static engine::ConcurrentEvent<>& OnAppOpenAdReadyToShow();
    static engine::ConcurrentEvent<>& OnAppOpenAdClosed();
    static engine::ConcurrentEvent<>& OnInterstitialAdClosed();
    static engine::ConcurrentEvent<>& OnRewardedAdClosed();
    static engine::ConcurrentEvent<>& OnInterstitialAdRecordImpression();
    static engine::ConcurrentEvent<>& OnRewardedAdRecordImpression();
    static engine::ConcurrentEvent<bool>& OnRewardedAdStateChanged();
    static engine::ConcurrentEvent<>& OnRewardedAdsNotReadyCauseNoInternet();
    static engine::ConcurrentEvent<>& OnRewardedAdsNotReadyCauseLoading();

    static void NotifyEventBannerResized(float height);
    static void NotifyEventAppOpenAdReadyToShow();
    static void NotifyEventAppOpenAdClosed();
    static void NotifyEventInterstitialAdClosed();
    static void NotifyEventRewardedAdClosed();
    static void NotifyEventInterstitialAdRecordImpression();
    static void NotifyEventRewardedAdRecordImpression();
    static void NotifyEventRewardedAdStateChanged(bool state);
    // Raises OnRewardedAdsNotReadyCauseNoInternet.
    static void NotifyEventRewardedAdsNotReadyCauseInternetNotReachable();
    static void NotifyEventRewardedAdsNotReadyCauseLoading();
};
