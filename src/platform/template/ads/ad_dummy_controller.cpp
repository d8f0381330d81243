/*
 * Plays the part of an ad network with plain scene objects: showing an ad activates its object,
 * and the buttons hide it again and report the outcome to AdsManager. CanvasPrefab builds the
 * hierarchy and fills the references, which Initialise then uses to hide the ads and wire the
 * buttons, so the references must be set before Initialise runs.
 */
#include "platform/template/ads/ad_dummy_controller.h"

#include "platform/engine/ui/canvas.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/engine/ui/text_label.h"
#include "platform/template/ads/ads_manager.h"

namespace tmpl {

namespace {
// An empty reference is skipped, so a panel may lack some of its objects.
void SetShown(const engine::Ref<engine::SceneObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}
}  // namespace

void AdDummyController::Initialise(const AdsSettings& /*settings*/) {
    SetShown(bannerObject, false);
    SetShown(interstitialObject, false);
    SetShown(rewardedVideoObject, false);
    // A repeated call hides the ads again but stops here: a second set of listeners would report
    // each click twice. Buttons must be assigned before the first call, since later ones are not
    // wired.
    if (wired_) return;
    wired_ = true;
    Wire(closeInterstitialButton, &AdDummyController::CloseInterstitial);
    Wire(getRewardButton, &AdDummyController::GetReward);
    Wire(closeRewardedVideoButton, &AdDummyController::CloseRewardedVideo);
}

// Taking the action as a member pointer lets one helper serve every button.
void AdDummyController::Wire(const engine::Ref<engine::Button>& button, void (AdDummyController::*action)()) {
    if (!button) return;
    // The button may outlive this panel (it is only a reference), so the listener checks.
    button->AddClickListener([self = engine::Ref<AdDummyController>(this), action] {
        if (self) (self.Get()->*action)();
    });
}

void AdDummyController::ShowBanner() { SetShown(bannerObject, true); }

void AdDummyController::HideBanner() { SetShown(bannerObject, false); }

void AdDummyController::ShowInterstitial() { SetShown(interstitialObject, true); }

void AdDummyController::ShowRewardedVideo() { SetShown(rewardedVideoObject, true); }

// Hides the ad before running the callback; in the opposite order, a callback that showed the next
// interstitial at once would have it hidden again.
void AdDummyController::CloseInterstitial() {
    SetShown(interstitialObject, false);
    AdsManager::RunInterstitialCallback(true);
    AdsManager::OnAdClosed(AdProvider::Dummy, AdType::Interstitial);
}

// Differs from CloseRewardedVideo only in the flag: true here reports the reward as earned, false
// there as not earned. Both then report the same close.
void AdDummyController::GetReward() {
    SetShown(rewardedVideoObject, false);
    AdsManager::RunRewardedVideoCallback(true);
    AdsManager::OnAdClosed(AdProvider::Dummy, AdType::RewardedVideo);
}

void AdDummyController::CloseRewardedVideo() {
    SetShown(rewardedVideoObject, false);
    AdsManager::RunRewardedVideoCallback(false);
    AdsManager::OnAdClosed(AdProvider::Dummy, AdType::RewardedVideo);
}

// Builds nothing itself; the returned function fills the root object it is given.
engine::Prefab AdDummyController::CanvasPrefab() {
    return [](engine::SceneObject& root) {
        engine::Engine& engine = root.GetEngine();
        root.AddComponent<engine::Canvas>();
        root.AddComponent<engine::CanvasScaler>();

        auto makeButton = [&engine](const char* name, engine::SceneObject& parent, const char* label) {
            auto& object = engine.CreateObject(name, &parent);
            object.AddComponent<engine::RectTransform>();
            object.AddComponent<engine::Image>();
            object.AddComponent<engine::TextLabel>().text = label;
            return engine::Ref<engine::Button>(object.AddComponent<engine::Button>());
        };

        auto& banner = engine.CreateObject("Dummy Banner", &root);
        auto& bannerRect = banner.AddComponent<engine::RectTransform>();
        // Both anchors lie on the bottom edge and span the full width, so sizeDelta adds 0 to the
        // parent's width and gives the height directly: a parent 1080 wide yields a banner of 1080
        // by 150. The pivot at y 0 makes it grow upwards from the edge.
        bannerRect.anchorMin = {0.0f, 0.0f};
        bannerRect.anchorMax = {1.0f, 0.0f};
        bannerRect.pivot = {0.5f, 0.0f};
        bannerRect.sizeDelta = {0.0f, 150.0f};
        banner.AddComponent<engine::Image>();
        banner.AddComponent<engine::TextLabel>().text = "Dummy Banner";

        auto& interstitial = engine.CreateObject("Dummy Interstitial", &root);
        interstitial.AddComponent<engine::RectTransform>();
        interstitial.AddComponent<engine::Image>();
        auto closeInterstitial = makeButton("Close Button", interstitial, "Close");

        auto& rewarded = engine.CreateObject("Dummy Rewarded Video", &root);
        rewarded.AddComponent<engine::RectTransform>();
        rewarded.AddComponent<engine::Image>();
        auto getReward = makeButton("Get Reward Button", rewarded, "Get Reward");
        // Shares its name with the interstitial's button; the panel tells them apart by reference,
        // not by name.
        auto closeRewarded = makeButton("Close Button", rewarded, "Close");

        auto& panel = root.AddComponent<AdDummyController>();
        panel.bannerObject = engine::Ref<engine::SceneObject>(banner);
        panel.interstitialObject = engine::Ref<engine::SceneObject>(interstitial);
        panel.rewardedVideoObject = engine::Ref<engine::SceneObject>(rewarded);
        panel.closeInterstitialButton = closeInterstitial;
        panel.getRewardButton = getReward;
        panel.closeRewardedVideoButton = closeRewarded;
    };
}

}  // namespace tmpl
