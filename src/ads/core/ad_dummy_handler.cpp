/*
 * Plays the part of an ad network with a placeholder panel, answering AdsManager with the events a
 * real provider would cause. Register hands the manager a factory, Initialise builds the panel
 * from the settings' canvas, and the show methods drive that panel and report the display.
 * Requests report a load at once and need no panel. Initialise has to run before a show, because a
 * show without a panel is refused.
 */
#include "ads/core/ad_dummy_handler.h"

#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/template/ads/ads_manager.h"
#include "platform/template/ads/monetization.h"

using tmpl::AdProvider;
using tmpl::AdsManager;
using tmpl::AdType;

namespace {
std::unique_ptr<tmpl::AdProviderHandler> Create(AdProvider providerType) {
    return std::make_unique<AdDummyHandler>(providerType);
}
}  // namespace

AdDummyHandler::AdDummyHandler(AdProvider providerType) : tmpl::AdProviderHandler(providerType) {}

// Passes the factory and not a handler, so nothing is built until that function is called.
void AdDummyHandler::Register() { AdsManager::RegisterHandler(AdProvider::Dummy, &Create); }

void AdDummyHandler::Initialise(std::shared_ptr<const tmpl::AdsSettings> adsSettings) {
    StoreAdsSettings(adsSettings);
    if (tmpl::Monetization::VerboseLogging()) {
        engine::Log::Info("[AdsManager]: Module " + std::string(tmpl::AdProviderName(ProviderType())) +
                          " has initialized!");
    }
    // Missing settings are logged but do not stop the method: it still reaches
    // OnProviderInitialised at the end.
    if (!adsSettings) {
        engine::Log::Error("[AdsManager]: Dummy module was given no ads settings");
    } else if (adsSettings->UsesProvider(AdProvider::Dummy) && dummyController) {
        // Initialised again: the panel it made the first time serves on.
        dummyController->Initialise(*adsSettings);
    } else if (adsSettings->UsesProvider(AdProvider::Dummy)) {
        // The canvas is the one of the settings the manager runs with (the same settings
        // whenever the manager itself initialises its handlers).
        const auto current = AdsManager::Settings();
        // The manager may have no settings yet, so both they and the canvas are tested before use.
        if (current && current->dummyContainer.dummyCanvas) {
            engine::Engine& engine = engine::Engine::Current();
            engine::SceneObject& canvas = engine.Instantiate(current->dummyContainer.dummyCanvas, "Dummy Canvas");
            // Overwrites whatever placement the copied canvas came with.
            canvas.GetTransform().position = engine::Vector3(0.0f);
            canvas.GetTransform().localScale = engine::Vector3(1.0f);
            canvas.GetTransform().rotation = engine::Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
            // The handler serves the whole run; a scene load must not take its panel away.
            engine.KeepAcrossLoads(canvas);
            dummyController = engine::Ref<tmpl::AdDummyController>(
                canvas.GetComponentInChildren<tmpl::AdDummyController>(true));
            // The canvas may lack the panel component. The reference is then empty, and later
            // shows are refused instead of calling through it.
            if (dummyController) {
                dummyController->Initialise(*adsSettings);
            } else {
                engine::Log::Error("[AdsManager]: The dummy canvas has no dummy ad panel");
            }
        } else {
            // dummyController stays empty, so another call to Initialise tries to make the canvas
            // again.
            engine::Log::Error("[AdsManager]: Dummy controller can't be null!");
        }
    }
    OnProviderInitialised();
}

// True means the show was refused and the caller must return without touching the panel.
bool AdDummyHandler::RefuseShowWithoutPanel(AdType type) {
    if (dummyController) return false;
    engine::Log::Warning("[AdsManager]: Dummy " + std::string(tmpl::AdTypeName(type)) +
                         " can't be shown: there is no dummy panel");
    return true;
}

void AdDummyHandler::ShowBanner() {
    if (RefuseShowWithoutPanel(AdType::Banner)) return;
    dummyController->ShowBanner();
    // Reported after the panel call, and only for a banner that was really put up.
    AdsManager::OnAdDisplayed(ProviderType(), AdType::Banner);
}

void AdDummyHandler::HideBanner() {
    if (dummyController) dummyController->HideBanner();
    // The close is reported even when there is no panel to hide, so each hide request gets its
    // event.
    AdsManager::OnAdClosed(ProviderType(), AdType::Banner);
}

void AdDummyHandler::DestroyBanner() { HideBanner(); }

void AdDummyHandler::RequestInterstitial() {
    // Set before the event, so code reacting to the event already sees IsInterstitialLoaded return
    // true. No method here clears it, so one request serves later shows too.
    isInterstitialLoaded = true;
    AdsManager::OnAdLoaded(ProviderType(), AdType::Interstitial);
}

void AdDummyHandler::ShowInterstitial(InterstitialCallback /*callback*/) {
    if (RefuseShowWithoutPanel(AdType::Interstitial)) {
        // With no panel there is no close button to end the show, so the close is reported from
        // here.
        AdsManager::OnAdClosed(ProviderType(), AdType::Interstitial);
        return;
    }
    dummyController->ShowInterstitial();
    // Only the display is reported on this path; a close sent here would end the show while the
    // panel is still up.
    AdsManager::OnAdDisplayed(ProviderType(), AdType::Interstitial);
}

void AdDummyHandler::RequestRewardedVideo() {
    // Same order as for the interstitial: the flag first, then the event.
    isRewardVideoLoaded = true;
    AdsManager::OnAdLoaded(ProviderType(), AdType::RewardedVideo);
}

void AdDummyHandler::ShowRewardedVideo(RewardedVideoCallback /*callback*/) {
    if (RefuseShowWithoutPanel(AdType::RewardedVideo)) {
        // Only a close is sent, with no reward, since no video was shown.
        AdsManager::OnAdClosed(ProviderType(), AdType::RewardedVideo);
        return;
    }
    dummyController->ShowRewardedVideo();
    AdsManager::OnAdDisplayed(ProviderType(), AdType::RewardedVideo);
}
