/*
 * Maps an ad kind to its configured provider and builds this game's settings.
 */
#include "platform/template/ads/ads_settings.h"

#include "platform/template/ads/ad_dummy_controller.h"

namespace tmpl {

AdProvider AdsSettings::ProviderFor(AdType type) const {
    switch (type) {
        case AdType::Banner: return bannerType;
        case AdType::Interstitial: return interstitialType;
        case AdType::RewardedVideo: return rewardedVideoType;
    }
    return AdProvider::None;
}

// Banner and interstitial keep their default None, so the manager finds no handler for them and
// ShowInterstitial answers false.
AdsSettings AdsSettings::GameAsset() {
    AdsSettings settings;
    settings.rewardedVideoType = AdProvider::Dummy;
    settings.dummyContainer.dummyCanvas = AdDummyController::CanvasPrefab();
    return settings;
}

}  // namespace tmpl
