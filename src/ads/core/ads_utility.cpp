/*
 * Forwards each ad request from game code to the manager that serves it and keeps only the banner
 * choice itself. An interstitial or rewarded request writes its placement, raises a notice, then
 * goes to the mediation manager with a callback that raises the outcome notice before the game's
 * own action. Start-up is a chain: Initiate starts the mediation SDK, whose report starts the
 * banner network, while the routine from InitializeBanner waits for each manager in turn and loads
 * the chosen banner at its step.
 */
#include "ads/core/ads_utility.h"

#include <optional>
#include <utility>
#include <vector>

#include "ads/banner_network/admob_ads_manager.h"
#include "ads/core/admob_id_chain.h"
#include "ads/core/ads_position.h"
#include "ads/core/ads_request_notices.h"
#include "ads/mediation/max_ads_manager.h"
#include "platform/engine/class_state.h"
#include "platform/engine/routine.h"
#include "platform/sdk/mediation_sdk.h"
#include "platform/sdk/sdk_registry.h"

namespace {

struct AdsUtilityState {
    bool useMaxBanner = true;
};

using IdArray = std::optional<std::vector<std::string>>;

// Runs on the mediation manager, so it ends with it. The banner choice is read from the
// class field at each step, as a later InitializeBanner may change it meanwhile.
engine::Routine InitializeBannerRoutine(IdArray adaptiveIds, IdArray collapsibleIds, float reloadDelayed) {
    // Only an absent list picks the mediation manager's banner; a list holding one empty id, as
    // cut from an empty text, counts as present.
    AdsUtility::useMaxBanner() = !adaptiveIds || !collapsibleIds;
    co_await engine::WaitUntil([] { return MAXAdsManager::Instance().Initialized(); });
    if (AdsUtility::useMaxBanner()) MAXAdsManager::Instance().InitializeBannerAds();
    co_await engine::WaitUntil([] { return AdMobAdsManager::Instance().Initialized(); });
    // Checks the lists as well as the flag: another run of this routine may have cleared the flag
    // while this one waited, and an absent list must not be dereferenced.
    if (!AdsUtility::useMaxBanner() && adaptiveIds && collapsibleIds) {
        AdMobAdsManager::Instance().LoadBanner(*adaptiveIds, *collapsibleIds, reloadDelayed);
    }
}

}  // namespace

bool& AdsUtility::useMaxBanner() { return engine::ClassState<AdsUtilityState>::Get().useMaxBanner; }

void AdsUtility::Initiate() {
    MAXAdsManager& mediation = MAXAdsManager::Instance();
    AdMobAdsManager::Instance();
    // The banner network is looked up again when the mediation SDK reports: the instance
    // found now may have gone by then.
    mediation.Initialize([] { AdMobAdsManager::Instance().Initialize(); });
}

bool AdsUtility::IsInitiated() { return MAXAdsManager::Instance().Initialized(); }

void AdsUtility::LoadAndShowCMPFlow(CMPCompleted OnCompleted) {
    sdk::MediationSdk* mediation = sdk::SdkRegistry::Current().mediation;
    if (!mediation) return;  // no mediation SDK on this device: the flow never completes
    mediation->ShowConsentFlowForExistingUser(
        [OnCompleted = std::move(OnCompleted)](const std::optional<sdk::ConsentFlowError>& error) {
            // The first argument means failure: an error gives true and its code's name, no error
            // gives false and the fixed text.
            if (!OnCompleted) return;
            if (error) {
                OnCompleted(true, std::string(sdk::ConsentFlowErrorCodeName(error->code)));
            } else {
                OnCompleted(false, "The CMP alert was shown successfully.");
            }
        });
}

bool AdsUtility::IsGDPRRegion() {
    const sdk::MediationSdk* mediation = sdk::SdkRegistry::Current().mediation;
    // Also false when there is no mediation SDK, so false does not prove that the user is outside
    // the region.
    return mediation && mediation->Configuration().consentFlowUserGeography == sdk::ConsentFlowUserGeography::Gdpr;
}

void AdsUtility::InitializeBanner(const std::string& admobAdaptiveBannerIdChain,
                                  const std::string& admobCollapsibleBannerIdChain, float reloadDelayed) {
    MAXAdsManager& mediation = MAXAdsManager::Instance();
    // The lists go in by value because the routine waits and can outlast the caller's strings.
    mediation.StartRoutine(InitializeBannerRoutine(AdmobIdChain::SplitIdChainText(admobAdaptiveBannerIdChain),
                                                   AdmobIdChain::SplitIdChainText(admobCollapsibleBannerIdChain),
                                                   reloadDelayed));
}

void AdsUtility::ShowInterstitialAds(const std::string& position, ClosedAction closedAction) {
    AdsPosition::positionInterstitial() = position;
    AdsRequestNotices::Current().interstitialRequested.Raise(position);
    // The callback holds its own copy of position, as it may run when the ad closes, after the
    // caller's string is gone.
    MAXAdsManager::Instance().ShowInterstitialAd(
        position, [position, closedAction = std::move(closedAction)](InterAdCloseReason reason) {
            // The reason is the watchers' only; the placement goes on whatever it is.
            AdsRequestNotices::Current().interstitialClosed.Raise(position, reason);
            if (closedAction) closedAction();
        });
}

void AdsUtility::ShowRewardedAds(const std::string& position, SucceededAction succeededAction) {
    AdsPosition::positionRewarded() = position;
    AdsRequestNotices::Current().rewardedRequested.Raise(position);
    MAXAdsManager::Instance().ShowRewardedAd(position, [position, succeededAction = std::move(succeededAction)] {
        AdsRequestNotices::Current().rewardEarned.Raise(position);
        if (succeededAction) succeededAction();
    });
}

bool AdsUtility::IsRewardedAdsReady() { return MAXAdsManager::Instance().IsRewardedReady(); }

bool AdsUtility::ShowAppOpenAds() { return MAXAdsManager::Instance().ShowAppOpenAd(); }

void AdsUtility::ShowCollapsibleBanner() { (void)AdMobAdsManager::Instance().ShowCollapsibleBannerExternal(); }

void AdsUtility::ShowCollapsibleBanner(float delayed) {
    AdMobAdsManager& banners = AdMobAdsManager::Instance();
    // The wait runs as a routine on the banner manager, so this call does not block for the delay.
    banners.StartRoutine(banners.ShowCollapsibleBannerExternalDelayed(delayed));
}

void AdsUtility::SetBannerVisibility(bool flag) { AdMobAdsManager::Instance().SetBannerAdVisibility(flag); }

void AdsUtility::SetRemovedAds(bool flag) {
    MAXAdsManager::Instance().SetRemovedAds(flag);
    AdMobAdsManager::Instance().SetRemovedAds(flag);
}

float AdsUtility::GetBannerHeightInPixels(bool& bannerSizeReady) {
    // Asks the banner network whatever useMaxBanner says, and passes bannerSizeReady on by
    // reference for the caller to check.
    return AdMobAdsManager::Instance().GetAdaptiveBannerHeightInPixels(bannerSizeReady);
}
