#pragma once
// The mediation ad SDK: one account key, one start-up, full-screen formats (interstitial,
// rewarded, app-open) loaded and shown per ad unit, a bottom banner, and the consent service.
//
// Threads: the game calls every method on the main thread, and the SDK delivers every
// notice (initialised, loaded, shown, paid, ...) to its listeners on the main thread, and
// never from inside the call that caused it: a load or show always answers later, at a
// following frame at the earliest. A back-end that works on other threads posts its notices
// to the main loop first.
//
// Listeners: the SDK does not own them. Adding a listener that is already there, or
// removing one that is not, does nothing. A notice goes to the listeners registered when it
// is delivered, so a listener removed before its notice arrives is not called. Remove a
// listener before destroying it.
//
// Failures: no method throws. A load that cannot be served answers with "load failed", a
// show that cannot be served with "display failed"; a query the SDK cannot answer returns
// false or 0.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/engine/ui/color.h"

namespace sdk {

enum class FullScreenFormat { Interstitial, Rewarded, AppOpen };
// "interstitial", "rewarded", "app_open".
std::string_view FullScreenFormatName(FullScreenFormat format);

// What the SDK tells about one ad.
struct AdInfo {
    std::string adUnitIdentifier;
    std::string networkName;  // the network that served the ad
    double revenue = 0.0;     // US dollars, for this impression
    friend bool operator==(const AdInfo&, const AdInfo&) = default;
};

struct AdError {
    int code = 0;
    std::string message;
};

struct AdReward {
    std::string label;
    int amount = 0;
};

// Where the consent flow puts the user.
enum class ConsentFlowUserGeography { Unknown, Gdpr, Other };
std::string_view ConsentFlowUserGeographyName(ConsentFlowUserGeography geography);  // "Unknown", "Gdpr", "Other"

// What the SDK knows about this user and device once it has started.
struct SdkConfiguration {
    ConsentFlowUserGeography consentFlowUserGeography = ConsentFlowUserGeography::Unknown;
    std::string countryCode;
};

enum class ConsentFlowErrorCode { Unspecified, PrivacyPolicyUrlMissing, FormUnavailable, FormNotRequired };
// The code's name as the SDK reports it ("Unspecified", "FormUnavailable", ...).
std::string_view ConsentFlowErrorCodeName(ConsentFlowErrorCode code);

struct ConsentFlowError {
    ConsentFlowErrorCode code = ConsentFlowErrorCode::Unspecified;
    std::string message;
};

enum class BannerPosition { TopCenter, BottomCenter };
std::string_view BannerPositionName(BannerPosition position);  // "TopCenter", "BottomCenter"

// Start-up notices. Main thread.
class MediationSdkListener {
public:
    virtual ~MediationSdkListener() = default;
    // Once, when the SDK has started, to the listeners registered then; a listener added
    // later is not called (ask IsInitialized).
    virtual void OnSdkInitialized(const SdkConfiguration& /*configuration*/) {}
};

// Notices of one full-screen format, each with the ad unit they concern. Main thread.
// A show answers with displayed, revenue paid, reward (rewarded ads, and only if the player
// earned it) and hidden, in the order the network produces them, or with display failed.
class FullScreenAdListener {
public:
    virtual ~FullScreenAdListener() = default;
    virtual void OnAdLoaded(const std::string& /*adUnitId*/, const AdInfo& /*adInfo*/) {}
    virtual void OnAdLoadFailed(const std::string& /*adUnitId*/, const AdError& /*error*/) {}
    virtual void OnAdDisplayed(const std::string& /*adUnitId*/, const AdInfo& /*adInfo*/) {}
    virtual void OnAdDisplayFailed(const std::string& /*adUnitId*/, const AdError& /*error*/, const AdInfo& /*adInfo*/) {}
    virtual void OnAdClicked(const std::string& /*adUnitId*/, const AdInfo& /*adInfo*/) {}
    virtual void OnAdHidden(const std::string& /*adUnitId*/, const AdInfo& /*adInfo*/) {}
    virtual void OnAdReceivedReward(const std::string& /*adUnitId*/, const AdReward& /*reward*/, const AdInfo& /*adInfo*/) {}
    // The record may be missing when the network reported no details.
    virtual void OnAdRevenuePaid(const std::string& /*adUnitId*/, const std::optional<AdInfo>& /*adInfo*/) {}
};

// Notices of banners. Main thread. A banner reloads by itself; these report each round.
class BannerAdListener {
public:
    virtual ~BannerAdListener() = default;
    virtual void OnAdLoaded(const std::string& /*adUnitId*/, const AdInfo& /*adInfo*/) {}
    virtual void OnAdLoadFailed(const std::string& /*adUnitId*/, const AdError& /*error*/) {}
    virtual void OnAdClicked(const std::string& /*adUnitId*/, const AdInfo& /*adInfo*/) {}
    virtual void OnAdRevenuePaid(const std::string& /*adUnitId*/, const std::optional<AdInfo>& /*adInfo*/) {}
};

class MediationSdk {
public:
    virtual ~MediationSdk() = default;

    // --- start-up ---------------------------------------------------------------------------
    virtual void AddListener(MediationSdkListener* listener) = 0;
    virtual void RemoveListener(MediationSdkListener* listener) = 0;
    // The account key; the SDK copies it. Takes effect at InitializeSdk, so set it first.
    // Secret: implementations and their decorators never log or record its text.
    virtual void SetSdkKey(const std::string& key) = 0;
    // Starts the SDK asynchronously; OnSdkInitialized follows once it has started. Calls
    // after the first are ignored. An SDK that cannot start never reports; nothing times out.
    virtual void InitializeSdk() = 0;
    virtual bool IsInitialized() const = 0;
    // Valid once started; before that, a configuration with an unknown geography.
    virtual SdkConfiguration Configuration() const = 0;

    // --- full-screen formats ------------------------------------------------------------------
    virtual void AddAdListener(FullScreenFormat format, FullScreenAdListener* listener) = 0;
    virtual void RemoveAdListener(FullScreenFormat format, FullScreenAdListener* listener) = 0;
    // Answers later with loaded or load failed. Loading again while an ad is ready keeps
    // that ad ready.
    virtual void LoadAd(FullScreenFormat format, const std::string& adUnitId) = 0;
    // True only when a loaded ad of this unit can be shown now; an ad is used up by its show.
    virtual bool IsAdReady(FullScreenFormat format, const std::string& adUnitId) const = 0;
    // Shows the ready ad of this unit; placement and custom data are reported with it and may
    // be absent. Without a ready ad, answers with display failed.
    virtual void ShowAd(FullScreenFormat format, const std::string& adUnitId, const std::optional<std::string>& placement,
                        const std::optional<std::string>& customData) = 0;

    // --- banner ----------------------------------------------------------------------------------
    virtual void AddBannerListener(BannerAdListener* listener) = 0;
    virtual void RemoveBannerListener(BannerAdListener* listener) = 0;
    // Creates the banner view of this unit at a screen position; the SDK loads and refreshes
    // it by itself. It starts shown. Creating one that exists again does nothing.
    virtual void CreateBanner(const std::string& adUnitId, BannerPosition position) = 0;
    virtual void SetBannerExtraParameter(const std::string& adUnitId, const std::string& key, const std::string& value) = 0;
    virtual void UpdateBannerPosition(const std::string& adUnitId, BannerPosition position) = 0;
    // Harmless for a unit that has no banner.
    virtual void ShowBanner(const std::string& adUnitId) = 0;
    virtual void HideBanner(const std::string& adUnitId) = 0;
    virtual void DestroyBanner(const std::string& adUnitId) = 0;
    virtual void SetBannerBackgroundColor(const std::string& adUnitId, const engine::Color& color) = 0;
    // Height of an adaptive banner of `width` density-independent units (-1: the full screen
    // width), in density-independent units.
    virtual float GetAdaptiveBannerHeight(float width) const = 0;
    // Pixels per density-independent unit.
    virtual float GetScreenDensity() const = 0;

    // --- consent --------------------------------------------------------------------------------
    // Shows the consent flow to a user who has used the app before. `onCompleted` runs once,
    // later, on the main thread, with the error or with none when the flow was shown.
    virtual void ShowConsentFlowForExistingUser(std::function<void(const std::optional<ConsentFlowError>&)> onCompleted) = 0;
};

// Forwards every call: override one method to decorate or fault a back-end (a recorder, a
// back-end that fails only on show).
class ForwardingMediationSdk : public MediationSdk {
public:
    explicit ForwardingMediationSdk(MediationSdk& inner) : inner_(inner) {}

    void AddListener(MediationSdkListener* listener) override { inner_.AddListener(listener); }
    void RemoveListener(MediationSdkListener* listener) override { inner_.RemoveListener(listener); }
    void SetSdkKey(const std::string& key) override { inner_.SetSdkKey(key); }
    void InitializeSdk() override { inner_.InitializeSdk(); }
    bool IsInitialized() const override { return inner_.IsInitialized(); }
    SdkConfiguration Configuration() const override { return inner_.Configuration(); }

    void AddAdListener(FullScreenFormat format, FullScreenAdListener* listener) override {
        inner_.AddAdListener(format, listener);
    }
    void RemoveAdListener(FullScreenFormat format, FullScreenAdListener* listener) override {
        inner_.RemoveAdListener(format, listener);
    }
    void LoadAd(FullScreenFormat format, const std::string& adUnitId) override { inner_.LoadAd(format, adUnitId); }
    bool IsAdReady(FullScreenFormat format, const std::string& adUnitId) const override {
        return inner_.IsAdReady(format, adUnitId);
    }
    void ShowAd(FullScreenFormat format, const std::string& adUnitId, const std::optional<std::string>& placement,
                const std::optional<std::string>& customData) override {
        inner_.ShowAd(format, adUnitId, placement, customData);
    }

    void AddBannerListener(BannerAdListener* listener) override { inner_.AddBannerListener(listener); }
    void RemoveBannerListener(BannerAdListener* listener) override { inner_.RemoveBannerListener(listener); }
    void CreateBanner(const std::string& adUnitId, BannerPosition position) override {
        inner_.CreateBanner(adUnitId, position);
    }
    void SetBannerExtraParameter(const std::string& adUnitId, const std::string& key, const std::string& value) override {
        inner_.SetBannerExtraParameter(adUnitId, key, value);
    }
    void UpdateBannerPosition(const std::string& adUnitId, BannerPosition position) override {
        inner_.UpdateBannerPosition(adUnitId, position);
    }
    void ShowBanner(const std::string& adUnitId) override { inner_.ShowBanner(adUnitId); }
    void HideBanner(const std::string& adUnitId) override { inner_.HideBanner(adUnitId); }
    void DestroyBanner(const std::string& adUnitId) override { inner_.DestroyBanner(adUnitId); }
    void SetBannerBackgroundColor(const std::string& adUnitId, const engine::Color& color) override {
        inner_.SetBannerBackgroundColor(adUnitId, color);
    }
    float GetAdaptiveBannerHeight(float width) const override { return inner_.GetAdaptiveBannerHeight(width); }
    float GetScreenDensity() const override { return inner_.GetScreenDensity(); }

    void ShowConsentFlowForExistingUser(std::function<void(const std::optional<ConsentFlowError>&)> onCompleted) override {
        inner_.ShowConsentFlowForExistingUser(std::move(onCompleted));
    }

protected:
    MediationSdk& inner_;
};

}  // namespace sdk
