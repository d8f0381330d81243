#pragma once
// Simulated mediation SDK. Records every call the game makes and every notice it delivers.
//
// Driven by hand (the default, for tests): nothing answers by itself. The test decides how
// each request ends (CompleteInitialization, CompleteLoad, FailLoad, FireDisplayed,
// FireRevenuePaid, FireReward, Hide, FailDisplay, ...), in any order; each notice reaches the
// game's listeners at the next frame, through the main-thread queue, as a real SDK's
// main-thread callbacks do.
//
// Driven by a policy (SetPolicy, for the program): every request answers by itself after
// its latency, drawn from a seeded generator on the engine's real-time clock, so a run is
// reproducible from its seed. A policy may also make the SDK misbehave as real ones do
// (MediationFaults): notices twice, late, stale or missing, from the SDK's own thread.
//
// Main thread only (the SDK's own thread, when it has one, runs only while the main thread
// waits for it). Install one per run of the app and call Reset() when a new run starts on
// the same object: the previous run's listeners are gone without having been removed.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/sdk/mediation_sdk.h"
#include "sim/mediation/mediation_faults.h"

namespace sim {

class SdkThread;

// One call into the SDK, one notice out of it, or one fault it injected, stamped with the
// engine's clock.
struct MediationRecord {
    enum class Kind { Call, Notice, Fault };
    Kind kind = Kind::Call;
    // The method ("LoadAd"), the notice ("OnAdLoaded"), or the fault ("missing_hidden").
    std::string name;
    // Texts; numbers in their default text form. A fault's: the notice it concerns, then
    // that notice's arguments.
    std::vector<std::string> args;
    int64_t frame = 0;
    double realTime = 0.0;
    std::string fault;  // a notice the SDK should not have sent this way: the fault's name
};

// How one full-screen format behaves in policy mode. Times are real seconds.
struct MediationFormatPolicy {
    double fillRate = 1.0;  // share of loads that fill (the rest fail with "no fill")
    double loadLatencyMin = 0.5;
    double loadLatencyMax = 2.0;
    double revenueMin = 0.001;  // US dollars per impression, drawn at load
    double revenueMax = 0.02;
    double displayFailureRate = 0.0;  // share of shows that fail to display
    double openSecondsMin = 5.0;      // how long the player keeps the ad open
    double openSecondsMax = 30.0;
};

struct MediationPolicy {
    uint64_t seed = 1;
    double initializationDelay = 1.0;  // real seconds from InitializeSdk to the notice
    MediationFormatPolicy interstitial;
    MediationFormatPolicy rewarded;
    MediationFormatPolicy appOpen;
    double rewardRate = 0.9;  // share of shown rewarded ads watched to the reward
    // The banner reloads every bannerRefreshSeconds; each filled round while shown is a paid
    // impression.
    double bannerFillRate = 1.0;
    double bannerRefreshSeconds = 30.0;
    double bannerRevenueMin = 0.0001;
    double bannerRevenueMax = 0.001;
    std::vector<std::string> networks = {"SimNetwork"};  // the serving network, drawn per load
    sdk::SdkConfiguration configuration;
    double consentFlowSeconds = 2.0;
    std::optional<sdk::ConsentFlowError> consentFlowError;  // none: the flow shows fine
    // As on Android, where a full-screen ad covers the app's activity: the app is paused
    // just before the ad is displayed and resumed just before it is hidden.
    bool pausesAppWhileOnScreen = true;
    MediationFaults faults;
};

// A banner as the game left it.
struct SimBanner {
    sdk::BannerPosition position = sdk::BannerPosition::BottomCenter;
    std::map<std::string, std::string> extraParameters;
    bool shown = true;
    bool destroyed = false;
    bool loaded = false;
    std::optional<engine::Color> backgroundColor;
};

class SimMediationSdk : public sdk::MediationSdk {
public:
    SimMediationSdk();
    ~SimMediationSdk() override;
    SimMediationSdk(const SimMediationSdk&) = delete;
    SimMediationSdk& operator=(const SimMediationSdk&) = delete;

    // Switches to policy mode (requests made before keep their hand-driven course).
    void SetPolicy(const MediationPolicy& policy);
    bool InPolicyMode() const { return policy_.has_value(); }
    // Forgets listeners, pending requests, ads, banners and records; keeps the mode.
    void Reset();

    // --- sdk::MediationSdk -----------------------------------------------------------------------
    void AddListener(sdk::MediationSdkListener* listener) override;
    void RemoveListener(sdk::MediationSdkListener* listener) override;
    void SetSdkKey(const std::string& key) override;
    void InitializeSdk() override;
    bool IsInitialized() const override;
    sdk::SdkConfiguration Configuration() const override;

    void AddAdListener(sdk::FullScreenFormat format, sdk::FullScreenAdListener* listener) override;
    void RemoveAdListener(sdk::FullScreenFormat format, sdk::FullScreenAdListener* listener) override;
    void LoadAd(sdk::FullScreenFormat format, const std::string& adUnitId) override;
    bool IsAdReady(sdk::FullScreenFormat format, const std::string& adUnitId) const override;
    void ShowAd(sdk::FullScreenFormat format, const std::string& adUnitId, const std::optional<std::string>& placement,
                const std::optional<std::string>& customData) override;

    void AddBannerListener(sdk::BannerAdListener* listener) override;
    void RemoveBannerListener(sdk::BannerAdListener* listener) override;
    void CreateBanner(const std::string& adUnitId, sdk::BannerPosition position) override;
    void SetBannerExtraParameter(const std::string& adUnitId, const std::string& key, const std::string& value) override;
    void UpdateBannerPosition(const std::string& adUnitId, sdk::BannerPosition position) override;
    void ShowBanner(const std::string& adUnitId) override;
    void HideBanner(const std::string& adUnitId) override;
    void DestroyBanner(const std::string& adUnitId) override;
    void SetBannerBackgroundColor(const std::string& adUnitId, const engine::Color& color) override;
    float GetAdaptiveBannerHeight(float width) const override;
    float GetScreenDensity() const override;

    void ShowConsentFlowForExistingUser(
        std::function<void(const std::optional<sdk::ConsentFlowError>&)> onCompleted) override;

    // --- driving by hand: each returns false (and does nothing) when there is nothing to answer
    // The pending start-up ends; `configuration` is what the SDK reports from then on.
    bool CompleteInitialization(const sdk::SdkConfiguration& configuration = {});
    // Answers the oldest unanswered load of the format. The ad is ready from the notice on.
    // Without `adInfo`: the requested unit, network "SimNetwork", revenue 0.01.
    bool CompleteLoad(sdk::FullScreenFormat format, std::optional<sdk::AdInfo> adInfo = std::nullopt);
    bool FailLoad(sdk::FullScreenFormat format, const sdk::AdError& error = {204, "No fill"});
    // An ad of the unit is ready at once, without a load or a notice.
    void MakeReady(sdk::FullScreenFormat format, const std::string& adUnitId, std::optional<sdk::AdInfo> adInfo = std::nullopt);
    // The ready ad expires, without a notice.
    void ClearReady(sdk::FullScreenFormat format);
    // Notices about the ad last shown of the format (false before the format's first show).
    bool FireDisplayed(sdk::FullScreenFormat format);
    bool FireClicked(sdk::FullScreenFormat format);
    bool FireRevenuePaid(sdk::FullScreenFormat format);
    bool FireRevenuePaidWithoutInfo(sdk::FullScreenFormat format);
    bool FireReward(sdk::FullScreenFormat format = sdk::FullScreenFormat::Rewarded,
                    const sdk::AdReward& reward = {"reward", 1});
    bool Hide(sdk::FullScreenFormat format);
    bool FailDisplay(sdk::FullScreenFormat format, const sdk::AdError& error = {-23, "Display failed"});
    bool FireBannerRevenuePaid(const std::string& adUnitId, std::optional<sdk::AdInfo> adInfo = std::nullopt);
    // Answers the oldest consent flow: an error, or none when it was shown.
    bool CompleteConsentFlow(const std::optional<sdk::ConsentFlowError>& error = std::nullopt);

    void SetAdaptiveBannerHeight(float height) { bannerHeight_ = height; }
    // Without one, the density is the device screen's dots per inch over 160.
    void SetScreenDensity(float density) { screenDensity_ = density; }

    // --- what happened ----------------------------------------------------------------------------
    const std::vector<MediationRecord>& Records() const { return records_; }
    std::vector<MediationRecord> Calls(const std::string& name) const;
    // Calls of `name` whose first argument is the format's name ("LoadAd", "ShowAd", ...).
    std::vector<MediationRecord> Calls(const std::string& name, sdk::FullScreenFormat format) const;
    std::vector<std::string> CallNames() const;
    const std::optional<std::string>& SdkKey() const { return sdkKey_; }
    bool InitializeRequested() const { return initializeRequested_; }
    size_t PendingLoads(sdk::FullScreenFormat format) const;
    size_t ListenerCount(sdk::FullScreenFormat format) const;
    const SimBanner* Banner(const std::string& adUnitId) const;
    bool IsOnScreen(sdk::FullScreenFormat format) const;
    // The formats on screen now, bit (1 << format) for each: one look for all three.
    unsigned OnScreenFormats() const {
        return (formats_[0].onScreen ? 1u : 0u) | (formats_[1].onScreen ? 2u : 0u) | (formats_[2].onScreen ? 4u : 0u);
    }

    // Called for every record as it is made (calls and notices alike), e.g. by a trace.
    std::function<void(const MediationRecord&)> onRecord;

private:
    struct FormatState {
        std::vector<sdk::FullScreenAdListener*> listeners;
        std::deque<std::string> pendingLoads;  // hand-driven loads not yet answered
        std::optional<sdk::AdInfo> ready;      // the ad that can be shown now
        std::optional<sdk::AdInfo> shown;      // the ad last shown
        std::optional<sdk::AdInfo> shownBefore;  // the one shown before it
        bool onScreen = false;
    };

    FormatState& State(sdk::FullScreenFormat format);
    const FormatState& State(sdk::FullScreenFormat format) const;
    void Record(MediationRecord::Kind kind, std::string name, std::vector<std::string> args,
                std::string fault = {}) const;
    // Runs `action` on the main thread: at the next frame by hand, or `seconds` of real time
    // later in policy mode. Dropped when this SDK or its run has gone.
    void Later(double seconds, std::function<void()> action);
    // Records the notice and calls the format's listeners (with the SDK's own thread: records
    // it there and posts the calls to the main loop). `fault` marks a notice that a fault
    // made; a genuine one may be repeated by the duplicate fault.
    void Notify(sdk::FullScreenFormat format, std::string name, std::vector<std::string> args,
                std::function<void(sdk::FullScreenAdListener&)> call, std::string fault = {});
    void NotifyBanner(std::string name, std::vector<std::string> args, std::function<void(sdk::BannerAdListener&)> call);
    // Records a notice, then `hear` calls its listeners: at once, or, with the SDK's own
    // thread, the notice is recorded there and `hear` posted to the main loop.
    void Announce(std::string name, std::vector<std::string> args, std::string fault, std::function<void()> hear);
    void DeliverLoaded(sdk::FullScreenFormat format, const sdk::AdInfo& info, std::string fault = {});
    void DeliverLoadFailed(sdk::FullScreenFormat format, const std::string& adUnitId, const sdk::AdError& error);
    void DeliverDisplayFailed(sdk::FullScreenFormat format, const sdk::AdInfo& info, const sdk::AdError& error,
                              std::string fault = {});
    void DeliverRevenuePaid(sdk::FullScreenFormat format, const std::string& adUnitId, const std::optional<sdk::AdInfo>& info,
                            std::string fault = {});
    void DeliverDisplayed(sdk::FullScreenFormat format, const sdk::AdInfo& info, std::string fault = {});
    void DeliverHidden(sdk::FullScreenFormat format, const sdk::AdInfo& info, std::string fault = {});
    void DeliverReward(sdk::FullScreenFormat format, const sdk::AdInfo& info, std::string fault = {});
    sdk::AdInfo DefaultInfo(const std::string& adUnitId) const;

    // Policy mode.
    const MediationFormatPolicy& FormatPolicy(sdk::FullScreenFormat format) const;
    double Uniform(double low, double high);
    bool Chance(double rate);
    std::string DrawNetwork();
    void PolicyLoad(sdk::FullScreenFormat format, const std::string& adUnitId);
    void PolicyShow(sdk::FullScreenFormat format, const sdk::AdInfo& info);
    void PolicyBannerRound(const std::string& adUnitId, uint64_t generation);
    void SetAppPaused(bool paused);
    // Faults: their own stream of draws.
    bool FaultChance(double rate);
    double FaultUniform(double low, double high);
    void RecordFault(const std::string& fault, std::string notice, std::vector<std::string> args);
    void PolicyStaleNotice(sdk::FullScreenFormat format, const sdk::AdInfo& previous);
    void PolicyUnsolicitedLoad(sdk::FullScreenFormat format, const std::string& adUnitId);
    bool OffMainThread() const { return policy_ && policy_->faults.off_main_thread && worker_; }
    // `action`, dropped when this SDK or its run has gone by the time it runs. It is one of
    // the SDK's steps: the notices it holds for the SDK's thread are delivered as it ends.
    std::function<void()> Guarded(std::function<void()> action);
    // Main thread: returns once the SDK's thread has made every notice held for it.
    void DeliverHeld() const;

    std::optional<MediationPolicy> policy_;
    std::mt19937_64 random_;
    std::mt19937_64 faultRandom_;
    SdkThread* worker_ = nullptr;  // the SDK's own thread (the process's SDK thread), with off_main_thread
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    uint64_t generation_ = 0;  // moves on at Reset; deliveries of an earlier one are dropped
    bool inStep_ = false;      // main thread: a step of this SDK is running

    mutable std::vector<MediationRecord> records_;
    std::vector<sdk::MediationSdkListener*> sdkListeners_;
    std::optional<std::string> sdkKey_;
    bool initializeRequested_ = false;
    bool initializationPending_ = false;
    bool initialized_ = false;
    sdk::SdkConfiguration configuration_;
    FormatState formats_[3];
    std::vector<sdk::BannerAdListener*> bannerListeners_;
    std::map<std::string, SimBanner> banners_;
    std::map<std::string, uint64_t> bannerGenerations_;
    std::deque<std::function<void(const std::optional<sdk::ConsentFlowError>&)>> pendingConsentFlows_;
    float bannerHeight_ = 50.0f;
    std::optional<float> screenDensity_;
};

}  // namespace sim
