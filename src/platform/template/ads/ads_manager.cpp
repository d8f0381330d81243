/*
 * Routes each ad call to the handler that the settings name for its kind, and turns the handlers'
 * reports into requests, callbacks and events. All state sits in one per-run State, so
 * registration and Initialise may come in either order: whichever is second starts the handler. A
 * show parks the caller's callback in State, and whichever end arrives first, the handler's own
 * callback or a close report, takes it out and runs it. Calls for a kind with no initialised
 * handler do nothing or answer false.
 */
#include "platform/template/ads/ads_manager.h"

#include <string>

#include "platform/engine/class_state.h"
#include "platform/engine/log.h"

namespace tmpl {

namespace {
AdsManager::State& S() { return engine::ClassState<AdsManager::State>::Get(); }

std::string ProviderText(AdProvider provider) { return std::string(AdProviderName(provider)); }
}  // namespace

void AdsManager::RegisterHandler(AdProvider provider, HandlerFactory factory) {
    State& s = S();
    if (!factory) {
        engine::Log::Error("[AdsManager]: No handler given for provider " + ProviderText(provider));
        return;
    }
    // Checked before the factory runs, so a refused duplicate never creates a second handler.
    if (GetHandler(provider)) {
        engine::Log::Warning("[AdsManager]: Provider " + ProviderText(provider) + " already has a handler");
        return;
    }
    std::unique_ptr<AdProviderHandler> handler = factory(provider);
    // Lookups go by the handler's own ProviderType, so a mismatched one would be found under the
    // wrong kind; it is destroyed on return.
    if (!handler || handler->ProviderType() != provider) {
        engine::Log::Error("[AdsManager]: The handler made for provider " + ProviderText(provider) +
                           " is not one of that provider");
        return;
    }
    // Stored before Initialise, because the set-up report looks the handler up with GetHandler and
    // would be dropped if it were not in the list.
    AdProviderHandler& added = *s.handlers.emplace_back(std::move(handler));
    if (s.settings) added.Initialise(s.settings);
}

AdProviderHandler* AdsManager::GetHandler(AdProvider provider) {
    for (const auto& handler : S().handlers) {
        if (handler->ProviderType() == provider) return handler.get();
    }
    return nullptr;
}

void AdsManager::Initialise(AdsSettings settings) {
    State& s = S();
    if (s.settings) {
        engine::Log::Warning("[AdsManager]: Module is already initialized");
        return;
    }
    // Set before the loop: a handler that reports back during its Initialise gets its first ads
    // requested only if the settings are already here.
    s.settings = std::make_shared<const AdsSettings>(std::move(settings));
    // By index: a handler's set-up reports back here, and nothing it does adds handlers
    // mid-loop, but the index keeps that safe if it ever does.
    for (size_t i = 0; i < s.handlers.size(); ++i) s.handlers[i]->Initialise(s.settings);
}

bool AdsManager::IsInitialised() { return S().settings != nullptr; }

std::shared_ptr<const AdsSettings> AdsManager::Settings() { return S().settings; }

AdProviderHandler* AdsManager::HandlerFor(AdType type) {
    const auto& settings = S().settings;
    if (!settings) return nullptr;
    const AdProvider provider = settings->ProviderFor(type);
    if (provider == AdProvider::None) return nullptr;
    AdProviderHandler* handler = GetHandler(provider);
    // A handler still setting up counts as none, so a show in that time is dropped or answered
    // false, not queued.
    return handler && handler->IsInitialised() ? handler : nullptr;
}

void AdsManager::ShowBanner() {
    if (auto* handler = HandlerFor(AdType::Banner)) handler->ShowBanner();
}

void AdsManager::HideBanner() {
    if (auto* handler = HandlerFor(AdType::Banner)) handler->HideBanner();
}

void AdsManager::DestroyBanner() {
    if (auto* handler = HandlerFor(AdType::Banner)) handler->DestroyBanner();
}

void AdsManager::RequestInterstitial() {
    if (auto* handler = HandlerFor(AdType::Interstitial)) handler->RequestInterstitial();
}

bool AdsManager::IsInterstitialLoaded() {
    auto* handler = HandlerFor(AdType::Interstitial);
    return handler && handler->IsInterstitialLoaded();
}

void AdsManager::ShowInterstitial(InterstitialCallback callback) {
    State& s = S();
    AdProviderHandler* handler = HandlerFor(AdType::Interstitial);
    if (!handler || !handler->IsInterstitialLoaded()) {
        if (handler) handler->RequestInterstitial();
        if (callback) callback(false);
        return;
    }
    // Tests the optional, not the function in it, so a show started with an empty callback still
    // blocks a second one.
    if (s.interstitialCallback) {
        engine::Log::Warning("[AdsManager]: An interstitial is already on screen");
        if (callback) callback(false);
        return;
    }
    // Parked before the handler is called, since a handler that finishes at once would otherwise
    // find nothing to run.
    s.interstitialCallback = std::move(callback);
    handler->ShowInterstitial([](bool shown) { RunInterstitialCallback(shown); });
}

void AdsManager::RequestRewardedVideo() {
    if (auto* handler = HandlerFor(AdType::RewardedVideo)) handler->RequestRewardedVideo();
}

bool AdsManager::IsRewardedVideoLoaded() {
    auto* handler = HandlerFor(AdType::RewardedVideo);
    return handler && handler->IsRewardedVideoLoaded();
}

void AdsManager::ShowRewardedVideo(RewardedVideoCallback callback, bool showErrorMessage) {
    State& s = S();
    AdProviderHandler* handler = HandlerFor(AdType::RewardedVideo);
    if (!handler || !handler->IsRewardedVideoLoaded()) {
        if (showErrorMessage) engine::Log::Warning(std::string("[AdsManager]: ") + kNoVideoMessage);
        // Ask for one, so that the next try may find it.
        if (handler) handler->RequestRewardedVideo();
        if (callback) callback(false);
        return;
    }
    if (s.rewardedVideoCallback) {
        // Keeping one callback per kind means a second show would drop the first caller's.
        engine::Log::Warning("[AdsManager]: A rewarded video is already on screen");
        if (callback) callback(false);
        return;
    }
    s.rewardedVideoCallback = std::move(callback);
    // The lambda goes through the parked callback, so the handler's result and a close report
    // cannot both answer the same show.
    handler->ShowRewardedVideo([](bool hasReward) { RunRewardedVideoCallback(hasReward); });
}

void AdsManager::RunInterstitialCallback(bool shown) {
    State& s = S();
    if (!s.interstitialCallback) return;
    // Cleared before the call, so that the callback may show the next ad.
    InterstitialCallback callback = std::move(*s.interstitialCallback);
    s.interstitialCallback.reset();
    if (callback) callback(shown);
}

void AdsManager::RunRewardedVideoCallback(bool hasReward) {
    State& s = S();
    if (!s.rewardedVideoCallback) return;
    RewardedVideoCallback callback = std::move(*s.rewardedVideoCallback);
    // Moving the function out leaves the optional engaged; without this reset every later show
    // would be refused as already on screen.
    s.rewardedVideoCallback.reset();
    if (callback) callback(hasReward);
}

// Requests ads only for the kinds this provider serves, and never banners. With rewardedVideoType
// Dummy and the other kinds None, a report from Dummy requests just a rewarded video.
void AdsManager::OnProviderInitialised(AdProvider provider) {
    const auto& settings = S().settings;
    AdProviderHandler* handler = GetHandler(provider);
    if (!settings || !handler || !handler->IsInitialised()) return;
    if (settings->interstitialType == provider) handler->RequestInterstitial();
    if (settings->rewardedVideoType == provider) handler->RequestRewardedVideo();
}

void AdsManager::OnAdLoaded(AdProvider provider, AdType type) { S().loaded.Raise(provider, type); }

void AdsManager::OnAdDisplayed(AdProvider provider, AdType type) { S().displayed.Raise(provider, type); }

// A banner close, or one from a provider not chosen for the kind, only raises the event. Otherwise
// the waiting callback ends first, then the next ad is requested, and listeners hear last. If a
// reward has already answered with true, the false passed here finds nothing waiting.
void AdsManager::OnAdClosed(AdProvider provider, AdType type) {
    State& s = S();
    const bool current = s.settings && s.settings->ProviderFor(type) == provider;
    if (current && type == AdType::Interstitial) {
        RunInterstitialCallback(false);
        RequestInterstitial();
    } else if (current && type == AdType::RewardedVideo) {
        RunRewardedVideoCallback(false);
        RequestRewardedVideo();
    }
    s.closed.Raise(provider, type);
}

AdsManager::AdEvent& AdsManager::AdLoadedEvent() { return S().loaded; }
AdsManager::AdEvent& AdsManager::AdDisplayedEvent() { return S().displayed; }
AdsManager::AdEvent& AdsManager::AdClosedEvent() { return S().closed; }

}  // namespace tmpl
