#pragma once
// The template's ad module: routes each ad kind (banner, interstitial, rewarded video) to the
// provider handler that the ads settings choose, keeps the callers' interstitial and rewarded
// callbacks, and hears from the handlers when ads load, appear and close. Class-level, one
// per run; main thread only.
//
// Handlers are registered by provider kind (the module creates each once per run, with its
// kind) and initialised with the settings by Initialise. When a handler reports that it is
// initialised, the kinds it serves are requested, and every close requests the next ad.
//
// Callers' callbacks run exactly once: an interstitial's with whether it appeared, a
// rewarded video's with whether the player earned the reward (false at once when no video
// can be shown).

#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/event.h"
#include "platform/template/ads/ad_provider.h"
#include "platform/template/ads/ad_provider_handler.h"
#include "platform/template/ads/ads_settings.h"

namespace tmpl {

class AdsManager {
public:
    using InterstitialCallback = AdProviderHandler::InterstitialCallback;
    using RewardedVideoCallback = AdProviderHandler::RewardedVideoCallback;
    using HandlerFactory = std::unique_ptr<AdProviderHandler> (*)(AdProvider providerType);
    using AdEvent = engine::Event<AdProvider, AdType>;

    // What the player is told when a rewarded video was asked for and none can be shown.
    static constexpr const char* kNoVideoMessage = "No video is available right now. Please try again later.";

    // Creates this run's handler of the provider kind; it is initialised at once when the
    // module already is. A second registration of a kind is refused and logged.
    static void RegisterHandler(AdProvider provider, HandlerFactory factory);
    // The handler of the kind, or null.
    static AdProviderHandler* GetHandler(AdProvider provider);

    // Takes the settings and initialises every handler with them. Once per run: a second
    // call is logged and changes nothing.
    static void Initialise(AdsSettings settings);
    static bool IsInitialised();
    // The settings in use; null before Initialise.
    static std::shared_ptr<const AdsSettings> Settings();

    static void ShowBanner();
    static void HideBanner();
    static void DestroyBanner();

    static void RequestInterstitial();
    static bool IsInterstitialLoaded();
    // `callback` (may be empty) gets false at once when nothing can be shown.
    static void ShowInterstitial(InterstitialCallback callback);

    static void RequestRewardedVideo();
    static bool IsRewardedVideoLoaded();
    // `callback` (may be empty) gets false at once when no video can be shown, after the
    // player is told so if `showErrorMessage`. One video at a time: asking while one is on
    // screen answers false at once.
    static void ShowRewardedVideo(RewardedVideoCallback callback, bool showErrorMessage);

    // Runs the kept callback, if one is waiting (the providers' close and reward buttons).
    static void RunInterstitialCallback(bool shown);
    static void RunRewardedVideoCallback(bool hasReward);

    // --- reports from the handlers -----------------------------------------------------------
    static void OnProviderInitialised(AdProvider provider);
    static void OnAdLoaded(AdProvider provider, AdType type);
    static void OnAdDisplayed(AdProvider provider, AdType type);
    // A close of the kind's current provider ends a callback still waiting with false.
    static void OnAdClosed(AdProvider provider, AdType type);

    // Raised after each report took effect.
    static AdEvent& AdLoadedEvent();
    static AdEvent& AdDisplayedEvent();
    static AdEvent& AdClosedEvent();

    // Class-level state of one run (held by ClassState).
    struct State {
        std::vector<std::unique_ptr<AdProviderHandler>> handlers;
        std::shared_ptr<const AdsSettings> settings;
        // Engaged while a show waits for its end (the callback inside may be empty).
        std::optional<InterstitialCallback> interstitialCallback;
        std::optional<RewardedVideoCallback> rewardedVideoCallback;
        AdEvent loaded;
        AdEvent displayed;
        AdEvent closed;
    };

private:
    // The initialised handler serving the kind under the settings, or null.
    static AdProviderHandler* HandlerFor(AdType type);
};

}  // namespace tmpl
