#include "sim/mediation/sim_mediation_sdk.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/text.h"
#include "sim/common/sim_scheduler.h"

namespace sim {

namespace {

using sdk::FullScreenFormat;
using Kind = MediationRecord::Kind;

std::string Name(FullScreenFormat format) { return std::string(sdk::FullScreenFormatName(format)); }
std::string Number(double value) { return engine::TextForm::Number(value); }
std::string Number(float value) { return engine::TextForm::Number(value); }

template <class L>
void AddUnique(std::vector<L*>& list, L* listener) {
    if (listener && std::find(list.begin(), list.end(), listener) == list.end()) list.push_back(listener);
}

template <class L>
void Remove(std::vector<L*>& list, L* listener) {
    std::erase(list, listener);
}

// Calls every listener of the snapshot that is still registered when its turn comes: an
// earlier one may have removed it.
template <class L, class F>
void CallEach(const std::vector<L*>& live, F&& call) {
    const auto snapshot = live;
    for (L* listener : snapshot) {
        if (std::find(live.begin(), live.end(), listener) != live.end()) call(*listener);
    }
}

constexpr const char* kDefaultNetwork = "SimNetwork";
constexpr double kDefaultRevenue = 0.01;

}  // namespace

SimMediationSdk::SimMediationSdk() : random_(1) {}

SimMediationSdk::~SimMediationSdk() = default;

void SimMediationSdk::SetPolicy(const MediationPolicy& policy) {
    policy_ = policy;
    random_.seed(policy.seed);
}

void SimMediationSdk::Reset() {
    ++generation_;
    records_.clear();
    sdkListeners_.clear();
    sdkKey_.reset();
    initializeRequested_ = false;
    initializationPending_ = false;
    initialized_ = false;
    configuration_ = {};
    for (auto& f : formats_) f = FormatState{};
    bannerListeners_.clear();
    banners_.clear();
    bannerGenerations_.clear();
    pendingConsentFlows_.clear();
}

// --- plumbing ---------------------------------------------------------------------------------

SimMediationSdk::FormatState& SimMediationSdk::State(FullScreenFormat format) {
    return formats_[static_cast<int>(format)];
}

const SimMediationSdk::FormatState& SimMediationSdk::State(FullScreenFormat format) const {
    return formats_[static_cast<int>(format)];
}

void SimMediationSdk::Record(Kind kind, std::string name, std::vector<std::string> args) const {
    MediationRecord record{kind, std::move(name), std::move(args), 0, 0.0};
    if (engine::Engine::HasCurrent()) {
        const auto& clock = engine::Engine::Current().GetClock();
        record.frame = clock.FrameCount();
        record.realTime = clock.RealTime();
    }
    records_.push_back(record);
    if (onRecord) onRecord(record);
}

void SimMediationSdk::Later(double seconds, std::function<void()> action) {
    std::weak_ptr<int> alive = alive_;
    auto guarded = [this, alive, generation = generation_, action = std::move(action)] {
        if (alive.expired() || generation != generation_) return;
        action();
    };
    if (policy_) {
        SimScheduler::Current().AfterRealSeconds(seconds, std::move(guarded));
    } else {
        engine::Engine::Current().Post(std::move(guarded));
    }
}

void SimMediationSdk::Notify(FullScreenFormat format, std::string name, std::vector<std::string> args,
                             const std::function<void(sdk::FullScreenAdListener&)>& call) {
    Record(Kind::Notice, std::move(name), std::move(args));
    CallEach(State(format).listeners, call);
}

void SimMediationSdk::NotifyBanner(std::string name, std::vector<std::string> args,
                                   const std::function<void(sdk::BannerAdListener&)>& call) {
    Record(Kind::Notice, std::move(name), std::move(args));
    CallEach(bannerListeners_, call);
}

sdk::AdInfo SimMediationSdk::DefaultInfo(const std::string& adUnitId) const {
    return {adUnitId, kDefaultNetwork, kDefaultRevenue};
}

void SimMediationSdk::DeliverLoaded(FullScreenFormat format, const sdk::AdInfo& info) {
    State(format).ready = info;
    Notify(format, "OnAdLoaded", {Name(format), info.adUnitIdentifier, info.networkName, Number(info.revenue)},
           [&](sdk::FullScreenAdListener& l) { l.OnAdLoaded(info.adUnitIdentifier, info); });
}

void SimMediationSdk::DeliverLoadFailed(FullScreenFormat format, const std::string& adUnitId, const sdk::AdError& error) {
    Notify(format, "OnAdLoadFailed", {Name(format), adUnitId, std::to_string(error.code), error.message},
           [&](sdk::FullScreenAdListener& l) { l.OnAdLoadFailed(adUnitId, error); });
}

void SimMediationSdk::DeliverDisplayFailed(FullScreenFormat format, const sdk::AdInfo& info, const sdk::AdError& error) {
    State(format).onScreen = false;
    Notify(format, "OnAdDisplayFailed", {Name(format), info.adUnitIdentifier, std::to_string(error.code), error.message},
           [&](sdk::FullScreenAdListener& l) { l.OnAdDisplayFailed(info.adUnitIdentifier, error, info); });
}

void SimMediationSdk::DeliverRevenuePaid(FullScreenFormat format, const std::string& adUnitId,
                                         const std::optional<sdk::AdInfo>& info) {
    std::vector<std::string> args{Name(format), adUnitId};
    if (info) {
        args.push_back(info->networkName);
        args.push_back(Number(info->revenue));
    }
    Notify(format, "OnAdRevenuePaid", std::move(args),
           [&](sdk::FullScreenAdListener& l) { l.OnAdRevenuePaid(adUnitId, info); });
}

// --- start-up -----------------------------------------------------------------------------------

void SimMediationSdk::AddListener(sdk::MediationSdkListener* listener) {
    Record(Kind::Call, "AddListener", {});
    AddUnique(sdkListeners_, listener);
}

void SimMediationSdk::RemoveListener(sdk::MediationSdkListener* listener) {
    Record(Kind::Call, "RemoveListener", {});
    Remove(sdkListeners_, listener);
}

void SimMediationSdk::SetSdkKey(const std::string& key) {
    Record(Kind::Call, "SetSdkKey", {});  // the key is a secret: kept, never recorded
    sdkKey_ = key;
}

void SimMediationSdk::InitializeSdk() {
    Record(Kind::Call, "InitializeSdk", {});
    if (initializeRequested_) return;
    initializeRequested_ = true;
    initializationPending_ = true;
    if (policy_) {
        initializationPending_ = false;
        const sdk::SdkConfiguration configuration = policy_->configuration;
        Later(policy_->initializationDelay, [this, configuration] {
            initialized_ = true;
            configuration_ = configuration;
            Record(Kind::Notice, "OnSdkInitialized",
                   {std::string(sdk::ConsentFlowUserGeographyName(configuration.consentFlowUserGeography))});
            CallEach(sdkListeners_, [&](sdk::MediationSdkListener& l) { l.OnSdkInitialized(configuration); });
        });
    }
}

bool SimMediationSdk::CompleteInitialization(const sdk::SdkConfiguration& configuration) {
    if (!initializationPending_) return false;
    initializationPending_ = false;
    Later(0.0, [this, configuration] {
        initialized_ = true;
        configuration_ = configuration;
        Record(Kind::Notice, "OnSdkInitialized",
               {std::string(sdk::ConsentFlowUserGeographyName(configuration.consentFlowUserGeography))});
        CallEach(sdkListeners_, [&](sdk::MediationSdkListener& l) { l.OnSdkInitialized(configuration); });
    });
    return true;
}

bool SimMediationSdk::IsInitialized() const {
    Record(Kind::Call, "IsInitialized", {initialized_ ? "true" : "false"});
    return initialized_;
}

sdk::SdkConfiguration SimMediationSdk::Configuration() const {
    Record(Kind::Call, "Configuration",
           {std::string(sdk::ConsentFlowUserGeographyName(configuration_.consentFlowUserGeography))});
    return configuration_;
}

// --- full-screen formats ----------------------------------------------------------------------------

void SimMediationSdk::AddAdListener(FullScreenFormat format, sdk::FullScreenAdListener* listener) {
    Record(Kind::Call, "AddAdListener", {Name(format)});
    AddUnique(State(format).listeners, listener);
}

void SimMediationSdk::RemoveAdListener(FullScreenFormat format, sdk::FullScreenAdListener* listener) {
    Record(Kind::Call, "RemoveAdListener", {Name(format)});
    Remove(State(format).listeners, listener);
}

void SimMediationSdk::LoadAd(FullScreenFormat format, const std::string& adUnitId) {
    Record(Kind::Call, "LoadAd", {Name(format), adUnitId});
    if (policy_) {
        PolicyLoad(format, adUnitId);
    } else {
        State(format).pendingLoads.push_back(adUnitId);
    }
}

bool SimMediationSdk::IsAdReady(FullScreenFormat format, const std::string& adUnitId) const {
    const auto& ready = State(format).ready;
    const bool answer = ready && ready->adUnitIdentifier == adUnitId;
    Record(Kind::Call, "IsAdReady", {Name(format), adUnitId, answer ? "true" : "false"});
    return answer;
}

void SimMediationSdk::ShowAd(FullScreenFormat format, const std::string& adUnitId,
                             const std::optional<std::string>& placement, const std::optional<std::string>& customData) {
    std::vector<std::string> args{Name(format), adUnitId};
    if (placement || customData) {
        args.push_back(placement.value_or(""));
        args.push_back(customData.value_or(""));
    }
    Record(Kind::Call, "ShowAd", std::move(args));

    FormatState& state = State(format);
    const bool ready = state.ready && state.ready->adUnitIdentifier == adUnitId;
    const sdk::AdInfo info = ready ? *state.ready : DefaultInfo(adUnitId);
    if (ready) state.ready.reset();  // an ad is used up by its show
    state.shown = info;
    if (policy_) {
        if (!ready) {
            Later(0.0, [this, format, info] { DeliverDisplayFailed(format, info, {-24, "No ad ready to show"}); });
            return;
        }
        PolicyShow(format, info);
        return;
    }
    state.onScreen = true;
}

bool SimMediationSdk::CompleteLoad(FullScreenFormat format, std::optional<sdk::AdInfo> adInfo) {
    FormatState& state = State(format);
    if (state.pendingLoads.empty()) return false;
    const std::string unit = state.pendingLoads.front();
    state.pendingLoads.pop_front();
    sdk::AdInfo info = adInfo.value_or(DefaultInfo(unit));
    if (info.adUnitIdentifier.empty()) info.adUnitIdentifier = unit;
    Later(0.0, [this, format, info] { DeliverLoaded(format, info); });
    return true;
}

bool SimMediationSdk::FailLoad(FullScreenFormat format, const sdk::AdError& error) {
    FormatState& state = State(format);
    if (state.pendingLoads.empty()) return false;
    const std::string unit = state.pendingLoads.front();
    state.pendingLoads.pop_front();
    Later(0.0, [this, format, unit, error] { DeliverLoadFailed(format, unit, error); });
    return true;
}

void SimMediationSdk::MakeReady(FullScreenFormat format, const std::string& adUnitId, std::optional<sdk::AdInfo> adInfo) {
    sdk::AdInfo info = adInfo.value_or(DefaultInfo(adUnitId));
    info.adUnitIdentifier = adUnitId;
    State(format).ready = info;
}

void SimMediationSdk::ClearReady(FullScreenFormat format) { State(format).ready.reset(); }

bool SimMediationSdk::FireDisplayed(FullScreenFormat format) {
    const auto& shown = State(format).shown;
    if (!shown) return false;
    Later(0.0, [this, format, info = *shown] {
        Notify(format, "OnAdDisplayed", {Name(format), info.adUnitIdentifier},
               [&](sdk::FullScreenAdListener& l) { l.OnAdDisplayed(info.adUnitIdentifier, info); });
    });
    return true;
}

bool SimMediationSdk::FireClicked(FullScreenFormat format) {
    const auto& shown = State(format).shown;
    if (!shown) return false;
    Later(0.0, [this, format, info = *shown] {
        Notify(format, "OnAdClicked", {Name(format), info.adUnitIdentifier},
               [&](sdk::FullScreenAdListener& l) { l.OnAdClicked(info.adUnitIdentifier, info); });
    });
    return true;
}

bool SimMediationSdk::FireRevenuePaid(FullScreenFormat format) {
    const auto& shown = State(format).shown;
    if (!shown) return false;
    Later(0.0, [this, format, info = *shown] { DeliverRevenuePaid(format, info.adUnitIdentifier, info); });
    return true;
}

bool SimMediationSdk::FireRevenuePaidWithoutInfo(FullScreenFormat format) {
    const auto& shown = State(format).shown;
    if (!shown) return false;
    Later(0.0, [this, format, unit = shown->adUnitIdentifier] { DeliverRevenuePaid(format, unit, std::nullopt); });
    return true;
}

bool SimMediationSdk::FireReward(FullScreenFormat format, const sdk::AdReward& reward) {
    const auto& shown = State(format).shown;
    if (!shown) return false;
    Later(0.0, [this, format, reward, info = *shown] {
        Notify(format, "OnAdReceivedReward", {Name(format), info.adUnitIdentifier, reward.label, std::to_string(reward.amount)},
               [&](sdk::FullScreenAdListener& l) { l.OnAdReceivedReward(info.adUnitIdentifier, reward, info); });
    });
    return true;
}

bool SimMediationSdk::Hide(FullScreenFormat format) {
    const auto& shown = State(format).shown;
    if (!shown) return false;
    Later(0.0, [this, format, info = *shown] {
        State(format).onScreen = false;
        Notify(format, "OnAdHidden", {Name(format), info.adUnitIdentifier},
               [&](sdk::FullScreenAdListener& l) { l.OnAdHidden(info.adUnitIdentifier, info); });
    });
    return true;
}

bool SimMediationSdk::FailDisplay(FullScreenFormat format, const sdk::AdError& error) {
    const auto& shown = State(format).shown;
    if (!shown) return false;
    Later(0.0, [this, format, error, info = *shown] { DeliverDisplayFailed(format, info, error); });
    return true;
}

// --- banner -------------------------------------------------------------------------------------------

void SimMediationSdk::AddBannerListener(sdk::BannerAdListener* listener) {
    Record(Kind::Call, "AddBannerListener", {});
    AddUnique(bannerListeners_, listener);
}

void SimMediationSdk::RemoveBannerListener(sdk::BannerAdListener* listener) {
    Record(Kind::Call, "RemoveBannerListener", {});
    Remove(bannerListeners_, listener);
}

void SimMediationSdk::CreateBanner(const std::string& adUnitId, sdk::BannerPosition position) {
    Record(Kind::Call, "CreateBanner", {adUnitId, std::string(sdk::BannerPositionName(position))});
    auto it = banners_.find(adUnitId);
    if (it != banners_.end() && !it->second.destroyed) return;
    SimBanner banner;
    banner.position = position;
    banners_[adUnitId] = banner;
    const uint64_t generation = ++bannerGenerations_[adUnitId];
    if (policy_) {
        Later(Uniform(0.5, 2.0), [this, adUnitId, generation] { PolicyBannerRound(adUnitId, generation); });
    }
}

void SimMediationSdk::SetBannerExtraParameter(const std::string& adUnitId, const std::string& key,
                                              const std::string& value) {
    Record(Kind::Call, "SetBannerExtraParameter", {adUnitId, key, value});
    if (auto it = banners_.find(adUnitId); it != banners_.end()) it->second.extraParameters[key] = value;
}

void SimMediationSdk::UpdateBannerPosition(const std::string& adUnitId, sdk::BannerPosition position) {
    Record(Kind::Call, "UpdateBannerPosition", {adUnitId, std::string(sdk::BannerPositionName(position))});
    if (auto it = banners_.find(adUnitId); it != banners_.end()) it->second.position = position;
}

void SimMediationSdk::ShowBanner(const std::string& adUnitId) {
    Record(Kind::Call, "ShowBanner", {adUnitId});
    if (auto it = banners_.find(adUnitId); it != banners_.end()) it->second.shown = true;
}

void SimMediationSdk::HideBanner(const std::string& adUnitId) {
    Record(Kind::Call, "HideBanner", {adUnitId});
    if (auto it = banners_.find(adUnitId); it != banners_.end()) it->second.shown = false;
}

void SimMediationSdk::DestroyBanner(const std::string& adUnitId) {
    Record(Kind::Call, "DestroyBanner", {adUnitId});
    if (auto it = banners_.find(adUnitId); it != banners_.end()) {
        it->second.destroyed = true;
        it->second.shown = false;
    }
}

void SimMediationSdk::SetBannerBackgroundColor(const std::string& adUnitId, const engine::Color& color) {
    Record(Kind::Call, "SetBannerBackgroundColor", {adUnitId, Number(color.r), Number(color.g), Number(color.b), Number(color.a)});
    if (auto it = banners_.find(adUnitId); it != banners_.end()) it->second.backgroundColor = color;
}

float SimMediationSdk::GetAdaptiveBannerHeight(float width) const {
    Record(Kind::Call, "GetAdaptiveBannerHeight", {Number(width), Number(bannerHeight_)});
    return bannerHeight_;
}

float SimMediationSdk::GetScreenDensity() const {
    float density = 1.0f;
    if (screenDensity_) {
        density = *screenDensity_;
    } else if (engine::Engine::HasCurrent()) {
        density = engine::Engine::Current().GetDevice().Screen().dpi / 160.0f;
    }
    Record(Kind::Call, "GetScreenDensity", {Number(density)});
    return density;
}

bool SimMediationSdk::FireBannerRevenuePaid(const std::string& adUnitId, std::optional<sdk::AdInfo> adInfo) {
    if (!banners_.contains(adUnitId)) return false;
    sdk::AdInfo info = adInfo.value_or(DefaultInfo(adUnitId));
    if (info.adUnitIdentifier.empty()) info.adUnitIdentifier = adUnitId;
    Later(0.0, [this, info] {
        NotifyBanner("OnBannerAdRevenuePaid", {info.adUnitIdentifier, info.networkName, Number(info.revenue)},
                     [&](sdk::BannerAdListener& l) { l.OnAdRevenuePaid(info.adUnitIdentifier, info); });
    });
    return true;
}

// --- consent --------------------------------------------------------------------------------------

void SimMediationSdk::ShowConsentFlowForExistingUser(
    std::function<void(const std::optional<sdk::ConsentFlowError>&)> onCompleted) {
    Record(Kind::Call, "ShowConsentFlowForExistingUser", {});
    if (!policy_) {
        pendingConsentFlows_.push_back(std::move(onCompleted));
        return;
    }
    const auto error = policy_->consentFlowError;
    Later(policy_->consentFlowSeconds, [this, error, onCompleted = std::move(onCompleted)] {
        Record(Kind::Notice, "OnConsentFlowCompleted",
               {error ? std::string(sdk::ConsentFlowErrorCodeName(error->code)) : std::string()});
        if (onCompleted) onCompleted(error);
    });
}

bool SimMediationSdk::CompleteConsentFlow(const std::optional<sdk::ConsentFlowError>& error) {
    if (pendingConsentFlows_.empty()) return false;
    auto onCompleted = std::move(pendingConsentFlows_.front());
    pendingConsentFlows_.pop_front();
    Later(0.0, [this, error, onCompleted = std::move(onCompleted)] {
        Record(Kind::Notice, "OnConsentFlowCompleted",
               {error ? std::string(sdk::ConsentFlowErrorCodeName(error->code)) : std::string()});
        if (onCompleted) onCompleted(error);
    });
    return true;
}

// --- queries ---------------------------------------------------------------------------------------

std::vector<MediationRecord> SimMediationSdk::Calls(const std::string& name) const {
    std::vector<MediationRecord> found;
    for (const auto& r : records_) {
        if (r.kind == Kind::Call && r.name == name) found.push_back(r);
    }
    return found;
}

std::vector<MediationRecord> SimMediationSdk::Calls(const std::string& name, FullScreenFormat format) const {
    std::vector<MediationRecord> found;
    const std::string formatName = Name(format);
    for (const auto& r : records_) {
        if (r.kind == Kind::Call && r.name == name && !r.args.empty() && r.args[0] == formatName) found.push_back(r);
    }
    return found;
}

std::vector<std::string> SimMediationSdk::CallNames() const {
    std::vector<std::string> names;
    for (const auto& r : records_) {
        if (r.kind == Kind::Call) names.push_back(r.name);
    }
    return names;
}

size_t SimMediationSdk::PendingLoads(FullScreenFormat format) const { return State(format).pendingLoads.size(); }

size_t SimMediationSdk::ListenerCount(FullScreenFormat format) const { return State(format).listeners.size(); }

const SimBanner* SimMediationSdk::Banner(const std::string& adUnitId) const {
    auto it = banners_.find(adUnitId);
    return it == banners_.end() ? nullptr : &it->second;
}

bool SimMediationSdk::IsOnScreen(FullScreenFormat format) const { return State(format).onScreen; }

// --- policy mode ----------------------------------------------------------------------------------------

const MediationFormatPolicy& SimMediationSdk::FormatPolicy(FullScreenFormat format) const {
    switch (format) {
        case FullScreenFormat::Interstitial: return policy_->interstitial;
        case FullScreenFormat::Rewarded: return policy_->rewarded;
        case FullScreenFormat::AppOpen: return policy_->appOpen;
    }
    return policy_->interstitial;
}

// Our own mapping of the generator's bits, so a seed gives the same run with any standard
// library (the standard distributions may differ between them).
double SimMediationSdk::Uniform(double low, double high) {
    const double unit = static_cast<double>(random_() >> 11) * 0x1.0p-53;
    return high <= low ? low : low + unit * (high - low);
}

bool SimMediationSdk::Chance(double rate) { return Uniform(0.0, 1.0) < rate; }

std::string SimMediationSdk::DrawNetwork() {
    const auto& networks = policy_->networks;
    const uint64_t draw = random_();
    if (networks.empty()) return kDefaultNetwork;
    return networks[draw % networks.size()];
}

void SimMediationSdk::PolicyLoad(FullScreenFormat format, const std::string& adUnitId) {
    const MediationFormatPolicy& p = FormatPolicy(format);
    // Every draw is made whatever the outcome, so one request's fate never shifts another's.
    const double latency = Uniform(p.loadLatencyMin, p.loadLatencyMax);
    const bool fills = Chance(p.fillRate);
    const sdk::AdInfo info{adUnitId, DrawNetwork(), Uniform(p.revenueMin, p.revenueMax)};
    const bool online = !engine::Engine::HasCurrent() || engine::Engine::Current().GetDevice().IsInternetReachable();

    if (!initialized_) {
        Later(latency, [this, format, adUnitId] { DeliverLoadFailed(format, adUnitId, {-1, "SDK not initialized"}); });
    } else if (!online) {
        Later(latency, [this, format, adUnitId] { DeliverLoadFailed(format, adUnitId, {-1009, "No internet connection"}); });
    } else if (!fills) {
        Later(latency, [this, format, adUnitId] { DeliverLoadFailed(format, adUnitId, {204, "No fill"}); });
    } else {
        Later(latency, [this, format, info] { DeliverLoaded(format, info); });
    }
}

void SimMediationSdk::PolicyShow(FullScreenFormat format, const sdk::AdInfo& info) {
    const MediationFormatPolicy& p = FormatPolicy(format);
    const bool fails = Chance(p.displayFailureRate);
    const double open = Uniform(p.openSecondsMin, p.openSecondsMax);
    const bool rewards = Chance(policy_->rewardRate);

    bool otherOnScreen = false;
    for (const auto& f : formats_) otherOnScreen = otherOnScreen || f.onScreen;
    if (fails || otherOnScreen) {
        const sdk::AdError error = otherOnScreen ? sdk::AdError{-23, "Another ad is on screen"}
                                                 : sdk::AdError{-23, "Display failed"};
        Later(0.0, [this, format, info, error] { DeliverDisplayFailed(format, info, error); });
        return;
    }

    State(format).onScreen = true;
    Later(0.0, [this, format, info] {
        if (policy_->pausesAppWhileOnScreen) SetAppPaused(true);
        Notify(format, "OnAdDisplayed", {Name(format), info.adUnitIdentifier},
               [&](sdk::FullScreenAdListener& l) { l.OnAdDisplayed(info.adUnitIdentifier, info); });
        DeliverRevenuePaid(format, info.adUnitIdentifier, info);
    });
    if (format == FullScreenFormat::Rewarded && rewards) {
        // The reward comes as the video ends, a moment before the player closes the ad.
        Later(open - std::min(1.0, open / 2.0), [this, format, info] {
            const sdk::AdReward reward{"reward", 1};
            Notify(format, "OnAdReceivedReward", {Name(format), info.adUnitIdentifier, reward.label, "1"},
                   [&](sdk::FullScreenAdListener& l) { l.OnAdReceivedReward(info.adUnitIdentifier, reward, info); });
        });
    }
    Later(open, [this, format, info] {
        State(format).onScreen = false;
        if (policy_->pausesAppWhileOnScreen) SetAppPaused(false);
        Notify(format, "OnAdHidden", {Name(format), info.adUnitIdentifier},
               [&](sdk::FullScreenAdListener& l) { l.OnAdHidden(info.adUnitIdentifier, info); });
    });
}

void SimMediationSdk::PolicyBannerRound(const std::string& adUnitId, uint64_t generation) {
    auto it = banners_.find(adUnitId);
    if (it == banners_.end() || it->second.destroyed || bannerGenerations_[adUnitId] != generation) return;
    const bool fills = Chance(policy_->bannerFillRate);
    const sdk::AdInfo info{adUnitId, DrawNetwork(), Uniform(policy_->bannerRevenueMin, policy_->bannerRevenueMax)};
    const bool online = !engine::Engine::HasCurrent() || engine::Engine::Current().GetDevice().IsInternetReachable();
    if (!fills || !online) {
        const sdk::AdError error = online ? sdk::AdError{204, "No fill"} : sdk::AdError{-1009, "No internet connection"};
        NotifyBanner("OnBannerAdLoadFailed", {adUnitId, std::to_string(error.code), error.message},
                     [&](sdk::BannerAdListener& l) { l.OnAdLoadFailed(adUnitId, error); });
    } else {
        it->second.loaded = true;
        NotifyBanner("OnBannerAdLoaded", {adUnitId, info.networkName},
                     [&](sdk::BannerAdListener& l) { l.OnAdLoaded(adUnitId, info); });
        const SimBanner* banner = Banner(adUnitId);  // a listener may have changed it
        if (banner && banner->shown && !banner->destroyed) {
            NotifyBanner("OnBannerAdRevenuePaid", {adUnitId, info.networkName, Number(info.revenue)},
                         [&](sdk::BannerAdListener& l) { l.OnAdRevenuePaid(adUnitId, info); });
        }
    }
    if (policy_->bannerRefreshSeconds > 0.0) {
        Later(policy_->bannerRefreshSeconds, [this, adUnitId, generation] { PolicyBannerRound(adUnitId, generation); });
    }
}

void SimMediationSdk::SetAppPaused(bool paused) {
    if (!engine::Engine::HasCurrent()) return;
    Record(Kind::Notice, paused ? "AppPaused" : "AppResumed", {});
    engine::Engine::Current().SetAppPaused(paused);
}

}  // namespace sim
