#pragma once
// The ad module's handler for the dummy provider: no ad network, only placeholder panels on
// a canvas of its own, and every request loaded at once and for good. This game routes the
// upgrade rows' rewarded video to it; the game's own ads go through AdsUtility instead.

#include <memory>

#include "platform/engine/object.h"
#include "platform/template/ads/ad_dummy_controller.h"
#include "platform/template/ads/ad_provider_handler.h"

class AdDummyHandler : public tmpl::AdProviderHandler {
public:
    explicit AdDummyHandler(tmpl::AdProvider providerType);

    // Gives this run's ads manager its handler of the dummy kind. The host calls it once per
    // run, before the ads manager is initialised.
    static void Register();

    // Creates the dummy canvas when any ad kind uses the dummy provider, then reports the
    // handler initialised, also when the canvas could not be made.
    void Initialise(std::shared_ptr<const tmpl::AdsSettings> adsSettings) override;

    void ShowBanner() override;
    void HideBanner() override;
    // Only hides: the panel is the handler's for the whole run.
    void DestroyBanner() override;

    void RequestInterstitial() override;
    bool IsInterstitialLoaded() override { return isInterstitialLoaded; }
    // The panel's close button ends the show; `callback` is not used (the manager keeps its own).
    void ShowInterstitial(InterstitialCallback callback) override;

    void RequestRewardedVideo() override;
    bool IsRewardedVideoLoaded() override { return isRewardVideoLoaded; }
    // The panel's reward and close buttons end the show; `callback` is not used.
    void ShowRewardedVideo(RewardedVideoCallback callback) override;

    // The panel made by Initialise; empty when none was.
    const engine::Ref<tmpl::AdDummyController>& DummyController() const { return dummyController; }

private:
    // A show with no panel has nothing to put on screen: it ends at once as a close.
    bool RefuseShowWithoutPanel(tmpl::AdType type);

    engine::Ref<tmpl::AdDummyController> dummyController;
    bool isInterstitialLoaded = false;
    bool isRewardVideoLoaded = false;
};
