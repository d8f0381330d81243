#pragma once
// The dummy provider's placeholder ads: a banner strip, an interstitial with a close button
// and a rewarded video with a reward button and a close button, on a canvas of their own.
// Its buttons end the shows: they run the callbacks the ads manager keeps and report the
// closes as the dummy provider.

#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/ui/button.h"
#include "platform/template/ads/ads_settings.h"

namespace tmpl {

class AdDummyController : public engine::Component {
public:
    // Editor-set (CanvasPrefab sets them).
    engine::Ref<engine::SceneObject> bannerObject;
    engine::Ref<engine::SceneObject> interstitialObject;
    engine::Ref<engine::SceneObject> rewardedVideoObject;
    engine::Ref<engine::Button> closeInterstitialButton;
    engine::Ref<engine::Button> getRewardButton;
    engine::Ref<engine::Button> closeRewardedVideoButton;

    // Hides every placeholder and wires the buttons (once, however often it is called).
    void Initialise(const AdsSettings& settings);

    void ShowBanner();
    void HideBanner();
    void ShowInterstitial();
    void ShowRewardedVideo();

    // What the buttons do.
    void CloseInterstitial();
    void GetReward();
    void CloseRewardedVideo();

    // The dummy canvas: a screen canvas holding the placeholders and this panel.
    static engine::Prefab CanvasPrefab();

private:
    void Wire(const engine::Ref<engine::Button>& button, void (AdDummyController::*action)());

    bool wired_ = false;
};

}  // namespace tmpl
