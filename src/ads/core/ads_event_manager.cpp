/*
 * Keeps the ad events in one class-level struct and reaches it through Hub() on every call.
 * Subscribers take a reference to an event from an On method and add their callback there; the ad
 * managers call the matching Notify method, which raises that same event, so the two sides meet
 * only in the shared struct. Both methods of a pair must name the same field, or a notification
 * would go to other subscribers.
 */
#include "ads/core/ads_event_manager.h"

#include "platform/engine/class_state.h"

namespace {
// A new event needs a field here, an On method that returns it and a Notify method that raises it,
// with the same argument type in all three.
struct Events {
    engine::ConcurrentEvent<float> bannerResized;
    engine::ConcurrentEvent<> appOpenAdReadyToShow;
    engine::ConcurrentEvent<> appOpenAdClosed;
    engine::ConcurrentEvent<> interstitialAdClosed;
    engine::ConcurrentEvent<> rewardedAdClosed;
    engine::ConcurrentEvent<> interstitialAdRecordImpression;
    engine::ConcurrentEvent<> rewardedAdRecordImpression;
    engine::ConcurrentEvent<bool> rewardedAdStateChanged;
    // The two not-ready causes are separate events without an argument, so code that reacts to
    // both must subscribe to both.
    engine::ConcurrentEvent<> rewardedAdsNotReadyCauseNoInternet;
    engine::ConcurrentEvent<> rewardedAdsNotReadyCauseLoading;
};
Events& Hub() { return engine::ClassState<Events>::Get(); }
}  // namespace

engine::ConcurrentEvent<float>& AdsEventManager::OnBannerResized() { return Hub().bannerResized; }
engine::ConcurrentEvent<>& AdsEventManager::OnAppOpenAdReadyToShow() { return Hub().appOpenAdReadyToShow; }
engine::ConcurrentEvent<>& AdsEventManager::OnAppOpenAdClosed() { return Hub().appOpenAdClosed; }
engine::ConcurrentEvent<>& AdsEventManager::OnInterstitialAdClosed() { return Hub().interstitialAdClosed; }
engine::ConcurrentEvent<>& AdsEventManager::OnRewardedAdClosed() { return Hub().rewardedAdClosed; }
engine::ConcurrentEvent<>& AdsEventManager::OnInterstitialAdRecordImpression() {
    return Hub().interstitialAdRecordImpression;
}
engine::ConcurrentEvent<>& AdsEventManager::OnRewardedAdRecordImpression() { return Hub().rewardedAdRecordImpression; }
engine::ConcurrentEvent<bool>& AdsEventManager::OnRewardedAdStateChanged() { return Hub().rewardedAdStateChanged; }
engine::ConcurrentEvent<>& AdsEventManager::OnRewardedAdsNotReadyCauseNoInternet() {
    return Hub().rewardedAdsNotReadyCauseNoInternet;
}
engine::ConcurrentEvent<>& AdsEventManager::OnRewardedAdsNotReadyCauseLoading() {
    return Hub().rewardedAdsNotReadyCauseLoading;
}

// The height is handed on and not kept here, so a subscriber that comes later hears of it only at
// the next resize.
void AdsEventManager::NotifyEventBannerResized(float height) { Hub().bannerResized.Raise(height); }
void AdsEventManager::NotifyEventAppOpenAdReadyToShow() { Hub().appOpenAdReadyToShow.Raise(); }
void AdsEventManager::NotifyEventAppOpenAdClosed() { Hub().appOpenAdClosed.Raise(); }
void AdsEventManager::NotifyEventInterstitialAdClosed() { Hub().interstitialAdClosed.Raise(); }
void AdsEventManager::NotifyEventRewardedAdClosed() { Hub().rewardedAdClosed.Raise(); }
void AdsEventManager::NotifyEventInterstitialAdRecordImpression() { Hub().interstitialAdRecordImpression.Raise(); }
void AdsEventManager::NotifyEventRewardedAdRecordImpression() { Hub().rewardedAdRecordImpression.Raise(); }
void AdsEventManager::NotifyEventRewardedAdStateChanged(bool state) { Hub().rewardedAdStateChanged.Raise(state); }
void AdsEventManager::NotifyEventRewardedAdsNotReadyCauseInternetNotReachable() {
    Hub().rewardedAdsNotReadyCauseNoInternet.Raise();
}
void AdsEventManager::NotifyEventRewardedAdsNotReadyCauseLoading() { Hub().rewardedAdsNotReadyCauseLoading.Raise(); }
