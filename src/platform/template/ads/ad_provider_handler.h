#pragma once
// Base of the ad module's provider handlers: one per provider kind, owned by the ads
// manager, which routes each ad kind to the handler its settings choose. A handler loads and
// shows ads and reports to the manager (AdsManager::OnAdLoaded / OnAdDisplayed / OnAdClosed)
// as they load, appear and go; the manager keeps the callers' callbacks itself.
//
// Main thread only.

#include <functional>
#include <memory>

#include "platform/template/ads/ad_provider.h"
#include "platform/template/ads/ads_settings.h"

namespace tmpl {

class AdProviderHandler {
public:
    // (shown): whether the interstitial appeared before it went.
    using InterstitialCallback = std::function<void(bool)>;
    // (hasReward): whether the player earned the reward.
    using RewardedVideoCallback = std::function<void(bool)>;

    explicit AdProviderHandler(AdProvider providerType) : providerType_(providerType) {}
    virtual ~AdProviderHandler() = default;
    AdProviderHandler(const AdProviderHandler&) = delete;
    AdProviderHandler& operator=(const AdProviderHandler&) = delete;

    AdProvider ProviderType() const { return providerType_; }
    bool IsInitialised() const { return isInitialised_; }
    // What Initialise stored; empty before.
    const std::shared_ptr<const AdsSettings>& AdsSettingsAsset() const { return adsSettings_; }

    // Sets the provider up; ends with OnProviderInitialised(), also when set-up failed.
    virtual void Initialise(std::shared_ptr<const AdsSettings> adsSettings) = 0;

    virtual void ShowBanner() = 0;
    virtual void HideBanner() = 0;
    virtual void DestroyBanner() = 0;

    virtual void RequestInterstitial() = 0;
    virtual bool IsInterstitialLoaded() = 0;
    virtual void ShowInterstitial(InterstitialCallback callback) = 0;

    virtual void RequestRewardedVideo() = 0;
    virtual bool IsRewardedVideoLoaded() = 0;
    virtual void ShowRewardedVideo(RewardedVideoCallback callback) = 0;

protected:
    void StoreAdsSettings(std::shared_ptr<const AdsSettings> adsSettings) { adsSettings_ = std::move(adsSettings); }
    // Marks the handler initialised and tells the ads manager.
    void OnProviderInitialised();

private:
    AdProvider providerType_;
    std::shared_ptr<const AdsSettings> adsSettings_;
    bool isInitialised_ = false;
};

}  // namespace tmpl
