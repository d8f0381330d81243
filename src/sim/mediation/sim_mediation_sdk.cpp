/*
 * Simulates an ad mediation SDK: it records the calls made on it, keeps the state of start-up,
 * full-screen ads, banners and consent flows, and sends notices to registered listeners. Without a
 * policy, start-up, loads and consent flows wait until a Complete or Fail method answers them;
 * with one, seeded draws decide the outcomes and their delays. Outcomes run as steps scheduled by
 * Later, and a step from before a Reset does nothing. A full-screen notice goes through Notify to
 * Announce, which records it before the listeners hear it. Ordinary outcomes and faults draw from
 * separate random streams, so the number and order of draws on each is part of a run's behaviour.
 */
#include "sim/mediation/sim_mediation_sdk.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/text.h"
#include "sim/common/sdk_thread.h"
#include "sim/common/sim_random.h"
#include "sim/common/sim_scheduler.h"

namespace sim {

namespace {

using sdk::FullScreenFormat;
using Kind = MediationRecord::Kind;

// This text is the first argument of the full-screen call records, and the Calls overload that
// takes a format finds its records by comparing against it.
std::string Name(FullScreenFormat format) { return std::string(sdk::FullScreenFormatName(format)); }
std::string Number(double value) { return engine::TextForm::Number(value); }
std::string Number(float value) { return engine::TextForm::Number(value); }

// A null listener or one already in the list is ignored, so one removal always undoes any number
// of adds.
template <class L>
void AddUnique(std::vector<L*>& list, L* listener) {
    if (listener && std::find(list.begin(), list.end(), listener) == list.end()) list.push_back(listener);
}

// A listener that is not in the list is no error: nothing is erased.
template <class L>
void Remove(std::vector<L*>& list, L* listener) {
    std::erase(list, listener);
}

// Calls every listener of the snapshot that is still registered when its turn comes: an
// earlier one may have removed it.
template <class L, class F>
void CallEach(const std::vector<L*>& live, F&& call) {
    // The copy keeps the loop valid while listeners add or remove themselves. With A, B and C
    // registered, if A removes B then only A and C are called; a listener added meanwhile is not
    // in the copy and waits for the next notice.
    const auto snapshot = live;
    for (L* listener : snapshot) {
        if (std::find(live.begin(), live.end(), listener) != live.end()) call(*listener);
    }
}

// Used for ads made up without a policy draw, and by DrawNetwork when the policy lists no
// networks.
constexpr const char* kDefaultNetwork = "SimNetwork";
constexpr double kDefaultRevenue = 0.01;
// Faults draw from their own stream of the seed.
constexpr uint64_t kFaultStream = 0xd1b54a32d192ed03ULL;

}  // namespace

// Both streams start from seed 1 until SetPolicy seeds them again. The XOR gives the fault stream
// a different seed, so the two do not run in step.
SimMediationSdk::SimMediationSdk() : random_(1), faultRandom_(1 ^ kFaultStream) {}

// What was held for the SDK's thread reaches this object: it is delivered before the object goes.
SimMediationSdk::~SimMediationSdk() { DeliverHeld(); }

// Seeding again restarts both streams from their beginning, so the same policy set twice gives the
// same draws twice. Start-up state, listeners and ads are left as they are. The worker, once
// taken, is kept even if a later policy does not ask for it.
void SimMediationSdk::SetPolicy(const MediationPolicy& policy) {
    policy_ = policy;
    random_.seed(policy.seed);
    faultRandom_.seed(policy.seed ^ kFaultStream);
    if (policy.faults.off_main_thread && !worker_) worker_ = &SdkThread::Process();
}

// Clears listeners, records and ad state, but not the policy or the position of the random
// streams: for a replay from the first draw, SetPolicy has to be called as well. Held notices are
// delivered first, because their jobs append to records_ and would otherwise write into the list
// after it was cleared.
void SimMediationSdk::Reset() {
    DeliverHeld();
    // Steps already scheduled are not cancelled. They carry the old number, and Guarded drops them
    // when their turn comes, so an earlier load or banner round cannot reach the fresh state.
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
    // The enumerator's value is the index, so formats_ needs a slot for every format.
    return formats_[static_cast<int>(format)];
}

const SimMediationSdk::FormatState& SimMediationSdk::State(FullScreenFormat format) const {
    return formats_[static_cast<int>(format)];
}

void SimMediationSdk::Record(Kind kind, std::string name, std::vector<std::string> args, std::string fault) const {
    DeliverHeld();  // the notices made before this record come before it
    MediationRecord record{kind, std::move(name), std::move(args), 0, 0.0, std::move(fault)};
    // Without a current engine the record keeps frame 0 and time 0.0, so calls can be recorded
    // before an engine exists.
    if (engine::Engine::HasCurrent()) {
        const auto& clock = engine::Engine::Current().GetClock();
        record.frame = clock.FrameCount();
        record.realTime = clock.RealTime();
    }
    records_.push_back(record);
    // The callback gets the local record, not the stored element, so it stays valid even if the
    // callback causes more records or a Reset. For a notice made off the main thread it runs on
    // the SDK's thread.
    if (onRecord) onRecord(record);
}

// Wraps an action so that it runs only if this object still exists and no Reset came since the
// wrapping. The generation is captured here, when the step is scheduled, not when it runs.
std::function<void()> SimMediationSdk::Guarded(std::function<void()> action) {
    std::weak_ptr<int> alive = alive_;
    return [this, alive, generation = generation_, action = std::move(action)] {
        // The order matters: alive is checked first, because reading generation_ goes through
        // this, which may be gone.
        if (alive.expired() || generation != generation_) return;
        // Steps can nest. Only the outermost one clears inStep_ and waits for the worker, so an
        // inner step does not end the batching of the outer one.
        const bool outermost = !inStep_;
        inStep_ = true;
        action();
        if (!outermost) return;
        inStep_ = false;
        DeliverHeld();  // whatever runs after this step sees its notices
    };
}

void SimMediationSdk::DeliverHeld() const {
    if (worker_) worker_->WaitIdle();
}

// In policy mode the delay is kept in real seconds. Without a policy the seconds are ignored and
// the step goes to the engine's main loop, so a current engine is needed; the callers in that mode
// pass 0.0.
void SimMediationSdk::Later(double seconds, std::function<void()> action) {
    auto guarded = Guarded(std::move(action));
    if (policy_) {
        SimScheduler::Current().AfterRealSeconds(seconds, std::move(guarded));
    } else {
        engine::Engine::Current().Post(std::move(guarded));
    }
}

void SimMediationSdk::Announce(std::string name, std::vector<std::string> args, std::string fault,
                               std::function<void()> hear) {
    // On the main thread the record and the listeners' calls happen inside the current step, so
    // whatever the caller does after Announce already sees what the listeners changed. Off the
    // main thread the listeners hear later, in a step of their own.
    if (!OffMainThread()) {
        Record(Kind::Notice, std::move(name), std::move(args), std::move(fault));
        hear();
        return;
    }
    // The SDK's thread makes the notice and posts the listeners' calls to the main loop, as the
    // SDK interface promises. Within one of the SDK's steps the main thread goes on without
    // waiting: it only draws and schedules until it records something itself or the step ends,
    // and waits for the thread there (DeliverHeld), so the order is the same in every run and
    // the notices of one step cost one hand-over. The job points at this SDK, which delivers
    // what is held before it goes.
    auto job = [this, name = std::move(name), args = std::move(args), fault = std::move(fault),
                hear = Guarded(std::move(hear))]() mutable {
        // The record is made on the SDK's thread, and only then are the listeners' calls posted,
        // so a notice is in the records before any listener reacts to it. The posted call was
        // guarded when the notice was announced, so a Reset in between silences it.
        Record(Kind::Notice, std::move(name), std::move(args), std::move(fault));
        engine::Engine::Current().Post(std::move(hear));
    };
    if (inStep_) {
        worker_->Hold(std::move(job));
    } else {
        // Outside a step there is no step end at which DeliverHeld would wait, so the hand-over is
        // completed here.
        worker_->RunAndWait(std::move(job));
    }
}

void SimMediationSdk::Notify(FullScreenFormat format, std::string name, std::vector<std::string> args,
                             std::function<void(sdk::FullScreenAdListener&)> call, std::string fault) {
    // A genuine notice may come again a moment later (rewards have a fault of their own).
    const bool repeat = policy_ && fault.empty() && name != "OnAdReceivedReward" &&
                        FaultChance(policy_->faults.duplicate_notice);
    // The repeat goes through Notify rather than a Deliver method, so it tells the listeners again
    // without changing state: a repeated OnAdLoaded does not make a used-up ad ready. Its
    // non-empty fault name keeps it from being repeated in turn. The lambda copies name, args and
    // call because the first notice moves them away below.
    if (repeat) {
        Later(FaultUniform(0.0, 0.5), [this, format, name, args, call] {
            RecordFault("duplicate_notice", name, args);
            Notify(format, name, args, call, "duplicate_notice");
        });
    }
    Announce(std::move(name), std::move(args), std::move(fault),
             [this, format, call = std::move(call)] { CallEach(State(format).listeners, call); });
}

// Banner notices carry no fault name and make no duplicate draw, so banner traffic does not move
// the fault stream.
void SimMediationSdk::NotifyBanner(std::string name, std::vector<std::string> args,
                                   std::function<void(sdk::BannerAdListener&)> call) {
    Announce(std::move(name), std::move(args), {}, [this, call = std::move(call)] { CallEach(bannerListeners_, call); });
}

sdk::AdInfo SimMediationSdk::DefaultInfo(const std::string& adUnitId) const {
    return {adUnitId, kDefaultNetwork, kDefaultRevenue};
}

// ready is set before the notice, so a listener that asks IsAdReady from OnAdLoaded gets true.
// There is one ready slot per format, not per ad unit: a second load replaces the ad of the first,
// whatever its unit.
void SimMediationSdk::DeliverLoaded(FullScreenFormat format, const sdk::AdInfo& info, std::string fault) {
    State(format).ready = info;
    Notify(format, "OnAdLoaded", {Name(format), info.adUnitIdentifier, info.networkName, Number(info.revenue)},
           [info](sdk::FullScreenAdListener& l) { l.OnAdLoaded(info.adUnitIdentifier, info); }, std::move(fault));
}

// A failed load leaves ready alone, so an ad loaded earlier can still be shown.
void SimMediationSdk::DeliverLoadFailed(FullScreenFormat format, const std::string& adUnitId, const sdk::AdError& error) {
    Notify(format, "OnAdLoadFailed", {Name(format), adUnitId, std::to_string(error.code), error.message},
           [adUnitId, error](sdk::FullScreenAdListener& l) { l.OnAdLoadFailed(adUnitId, error); });
}

// onScreen is cleared before the listeners hear, so one of them may show another ad from within
// the notice. shown is kept.
void SimMediationSdk::DeliverDisplayFailed(FullScreenFormat format, const sdk::AdInfo& info, const sdk::AdError& error,
                                           std::string fault) {
    State(format).onScreen = false;
    Notify(format, "OnAdDisplayFailed", {Name(format), info.adUnitIdentifier, std::to_string(error.code), error.message},
           [info, error](sdk::FullScreenAdListener& l) { l.OnAdDisplayFailed(info.adUnitIdentifier, error, info); },
           std::move(fault));
}

void SimMediationSdk::DeliverRevenuePaid(FullScreenFormat format, const std::string& adUnitId,
                                         const std::optional<sdk::AdInfo>& info, std::string fault) {
    std::vector<std::string> args{Name(format), adUnitId};
    // Without ad info the record has two arguments instead of four, which is how a bare revenue
    // notice can be told apart in the records.
    if (info) {
        args.push_back(info->networkName);
        args.push_back(Number(info->revenue));
    }
    Notify(format, "OnAdRevenuePaid", std::move(args),
           [adUnitId, info](sdk::FullScreenAdListener& l) { l.OnAdRevenuePaid(adUnitId, info); }, std::move(fault));
}

// Only notifies. onScreen is set where the show starts, so a stale notice about an earlier ad can
// pass through here without touching the current one.
void SimMediationSdk::DeliverDisplayed(FullScreenFormat format, const sdk::AdInfo& info, std::string fault) {
    Notify(format, "OnAdDisplayed", {Name(format), info.adUnitIdentifier},
           [info](sdk::FullScreenAdListener& l) { l.OnAdDisplayed(info.adUnitIdentifier, info); }, std::move(fault));
}

// Does not clear onScreen: Hide and the closing step of PolicyShow do so before they call this. A
// stale hidden notice must leave the ad now on screen marked as such.
void SimMediationSdk::DeliverHidden(FullScreenFormat format, const sdk::AdInfo& info, std::string fault) {
    Notify(format, "OnAdHidden", {Name(format), info.adUnitIdentifier},
           [info](sdk::FullScreenAdListener& l) { l.OnAdHidden(info.adUnitIdentifier, info); }, std::move(fault));
}

// Policy mode pays a fixed reward of 1; FireReward takes the reward from its caller instead.
void SimMediationSdk::DeliverReward(FullScreenFormat format, const sdk::AdInfo& info, std::string fault) {
    const sdk::AdReward reward{"reward", 1};
    Notify(format, "OnAdReceivedReward", {Name(format), info.adUnitIdentifier, reward.label, std::to_string(reward.amount)},
           [info, reward](sdk::FullScreenAdListener& l) { l.OnAdReceivedReward(info.adUnitIdentifier, reward, info); },
           std::move(fault));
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
    Record(Kind::Call, "SetSdkKey", {"<redacted>"});  // the key is a secret: kept, never recorded
    sdkKey_ = key;
}

void SimMediationSdk::InitializeSdk() {
    Record(Kind::Call, "InitializeSdk", {});
    // A second call is recorded but starts nothing, until a Reset clears the flag.
    if (initializeRequested_) return;
    initializeRequested_ = true;
    initializationPending_ = true;
    if (policy_) {
        // The policy answers by itself, so CompleteInitialization finds nothing pending and
        // returns false.
        initializationPending_ = false;
        const sdk::SdkConfiguration configuration = policy_->configuration;
        if (policy_->faults.init_never_completes) {
            // The fault is recorded at the moment the notice would have come. initialized_ stays
            // false, so policy loads keep failing with "SDK not initialized".
            Later(policy_->initializationDelay, [this] { RecordFault("init_never_completes", "OnSdkInitialized", {}); });
            return;
        }
        Later(policy_->initializationDelay, [this, configuration] {
            // Set before the notice, so a listener may load ads from within OnSdkInitialized and
            // be served.
            initialized_ = true;
            configuration_ = configuration;
            Announce("OnSdkInitialized", {std::string(sdk::ConsentFlowUserGeographyName(configuration.consentFlowUserGeography))},
                     {}, [this, configuration] {
                         CallEach(sdkListeners_, [&](sdk::MediationSdkListener& l) { l.OnSdkInitialized(configuration); });
                     });
        });
    }
}

// Answers one waiting InitializeSdk and returns false if there is none. The flag drops at once, so
// a second call cannot schedule a second notice, while initialized_ turns true only when the step
// runs.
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
        // Loads queue in the order of the calls, and CompleteLoad and FailLoad answer the oldest.
        // The same unit asked for twice waits twice.
        State(format).pendingLoads.push_back(adUnitId);
    }
}

bool SimMediationSdk::IsAdReady(FullScreenFormat format, const std::string& adUnitId) const {
    const auto& ready = State(format).ready;
    // An ad of another unit in the slot counts as not ready. Asking does not use the ad up.
    const bool answer = ready && ready->adUnitIdentifier == adUnitId;
    Record(Kind::Call, "IsAdReady", {Name(format), adUnitId, answer ? "true" : "false"});
    return answer;
}

void SimMediationSdk::ShowAd(FullScreenFormat format, const std::string& adUnitId,
                             const std::optional<std::string>& placement, const std::optional<std::string>& customData) {
    std::vector<std::string> args{Name(format), adUnitId};
    // The two optional values are recorded as a pair so that their positions stay fixed: custom
    // data "x" without a placement gives format, unit, "", "x". With neither, the record ends
    // after the unit.
    if (placement || customData) {
        args.push_back(placement.value_or(""));
        args.push_back(customData.value_or(""));
    }
    Record(Kind::Call, "ShowAd", std::move(args));

    FormatState& state = State(format);
    const bool ready = state.ready && state.ready->adUnitIdentifier == adUnitId;
    // The info is copied before the slot is emptied. If the ready ad belongs to another unit, this
    // show gets default info and that ad stays ready.
    const sdk::AdInfo info = ready ? *state.ready : DefaultInfo(adUnitId);
    if (ready) state.ready.reset();  // an ad is used up by its show
    // Keeps the previous ad for stale notices, so it has to run before shown is overwritten. A
    // show that later fails counts as shown here too, and after the first show there is no
    // previous ad yet.
    if (state.shown) state.shownBefore = state.shown;
    state.shown = info;
    if (policy_) {
        if (!ready) {
            Later(0.0, [this, format, info] { DeliverDisplayFailed(format, info, {-24, "No ad ready to show"}); });
            return;
        }
        PolicyShow(format, info);
        return;
    }
    // Without a policy the ad simply stays up: no notice goes out until a Fire method, Hide or
    // FailDisplay is called.
    state.onScreen = true;
}

// Answers the oldest waiting load, or returns false if none waits. The load leaves the queue at
// once, but the ad becomes ready only when the scheduled step runs.
bool SimMediationSdk::CompleteLoad(FullScreenFormat format, std::optional<sdk::AdInfo> adInfo) {
    FormatState& state = State(format);
    if (state.pendingLoads.empty()) return false;
    const std::string unit = state.pendingLoads.front();
    state.pendingLoads.pop_front();
    sdk::AdInfo info = adInfo.value_or(DefaultInfo(unit));
    // Info without a unit gets the one that was asked for; a unit given by the caller is kept,
    // even if it differs.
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

// Puts an ad in the slot directly: no notice is sent and no waiting load is answered. Unlike in
// CompleteLoad, the unit asked for replaces the one in the given info.
void SimMediationSdk::MakeReady(FullScreenFormat format, const std::string& adUnitId, std::optional<sdk::AdInfo> adInfo) {
    sdk::AdInfo info = adInfo.value_or(DefaultInfo(adUnitId));
    info.adUnitIdentifier = adUnitId;
    State(format).ready = info;
}

void SimMediationSdk::ClearReady(FullScreenFormat format) { State(format).ready.reset(); }

// Like the other Fire methods, this needs only that some ad was shown. shown outlives Hide, so
// notices can be fired in any order, repeatedly or after the ad has closed. The info is copied
// now, so a ShowAd before the step runs does not change which ad it is about.
bool SimMediationSdk::FireDisplayed(FullScreenFormat format) {
    const auto& shown = State(format).shown;
    if (!shown) return false;
    Later(0.0, [this, format, info = *shown] { DeliverDisplayed(format, info); });
    return true;
}

bool SimMediationSdk::FireClicked(FullScreenFormat format) {
    const auto& shown = State(format).shown;
    if (!shown) return false;
    Later(0.0, [this, format, info = *shown] {
        Notify(format, "OnAdClicked", {Name(format), info.adUnitIdentifier},
               [info](sdk::FullScreenAdListener& l) { l.OnAdClicked(info.adUnitIdentifier, info); });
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
               [info, reward](sdk::FullScreenAdListener& l) { l.OnAdReceivedReward(info.adUnitIdentifier, reward, info); });
    });
    return true;
}

bool SimMediationSdk::Hide(FullScreenFormat format) {
    const auto& shown = State(format).shown;
    if (!shown) return false;
    // onScreen changes in the step, not in the call, so IsOnScreen stays true until the hidden
    // notice is about to go out.
    Later(0.0, [this, format, info = *shown] {
        State(format).onScreen = false;
        DeliverHidden(format, info);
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
    // Creating a living banner again changes nothing, not even its position. A destroyed one is
    // replaced with fresh state, without its old parameters or colour.
    if (it != banners_.end() && !it->second.destroyed) return;
    SimBanner banner;
    banner.position = position;
    banners_[adUnitId] = banner;
    // The number ties a chain of refresh rounds to one creation. If a banner is created as 1,
    // destroyed and created as 2, the round still scheduled for 1 stops itself, so two chains
    // never run side by side.
    const uint64_t generation = ++bannerGenerations_[adUnitId];
    if (policy_) {
        Later(Uniform(0.5, 2.0), [this, adUnitId, generation] { PolicyBannerRound(adUnitId, generation); });
    }
}

void SimMediationSdk::SetBannerExtraParameter(const std::string& adUnitId, const std::string& key,
                                              const std::string& value) {
    Record(Kind::Call, "SetBannerExtraParameter", {adUnitId, key, value});
    // As with the other banner setters, a call for an unknown unit is recorded and otherwise
    // ignored; it does not create a banner.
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
        // The entry stays in the map, so Banner can still report it. The refresh chain ends when
        // its next round sees the flag.
        it->second.destroyed = true;
        it->second.shown = false;
    }
}

void SimMediationSdk::SetBannerBackgroundColor(const std::string& adUnitId, const engine::Color& color) {
    Record(Kind::Call, "SetBannerBackgroundColor", {adUnitId, Number(color.r), Number(color.g), Number(color.b), Number(color.a)});
    if (auto it = banners_.find(adUnitId); it != banners_.end()) it->second.backgroundColor = color;
}

float SimMediationSdk::GetAdaptiveBannerHeight(float width) const {
    // The width is only recorded; the answer is the same for every width.
    Record(Kind::Call, "GetAdaptiveBannerHeight", {Number(width), Number(bannerHeight_)});
    return bannerHeight_;
}

float SimMediationSdk::GetScreenDensity() const {
    float density = 1.0f;
    // A density set on this object wins, then the device's dpi divided by 160, so 480 dpi gives
    // 3.0. With neither, the answer is 1.0.
    if (screenDensity_) {
        density = *screenDensity_;
    } else if (engine::Engine::HasCurrent()) {
        density = engine::Engine::Current().GetDevice().Screen().dpi / 160.0f;
    }
    Record(Kind::Call, "GetScreenDensity", {Number(density)});
    return density;
}

bool SimMediationSdk::FireBannerRevenuePaid(const std::string& adUnitId, std::optional<sdk::AdInfo> adInfo) {
    // The banner only has to have been created since the last Reset; whether it is shown or loaded
    // is not checked.
    if (!banners_.contains(adUnitId)) return false;
    sdk::AdInfo info = adInfo.value_or(DefaultInfo(adUnitId));
    if (info.adUnitIdentifier.empty()) info.adUnitIdentifier = adUnitId;
    Later(0.0, [this, info] {
        NotifyBanner("OnBannerAdRevenuePaid", {info.adUnitIdentifier, info.networkName, Number(info.revenue)},
                     [info](sdk::BannerAdListener& l) { l.OnAdRevenuePaid(info.adUnitIdentifier, info); });
    });
    return true;
}

// --- consent --------------------------------------------------------------------------------------

void SimMediationSdk::ShowConsentFlowForExistingUser(
    std::function<void(const std::optional<sdk::ConsentFlowError>&)> onCompleted) {
    Record(Kind::Call, "ShowConsentFlowForExistingUser", {});
    // Without a policy the flow waits for CompleteConsentFlow, which answers the oldest one first.
    if (!policy_) {
        pendingConsentFlows_.push_back(std::move(onCompleted));
        return;
    }
    // Copied now, so a policy set while the flow is open does not change its result.
    const auto error = policy_->consentFlowError;
    Later(policy_->consentFlowSeconds, [this, error, onCompleted = std::move(onCompleted)] {
        Announce("OnConsentFlowCompleted", {error ? std::string(sdk::ConsentFlowErrorCodeName(error->code)) : std::string()},
                 {}, [error, onCompleted] {
                     if (onCompleted) onCompleted(error);
                 });
    });
}

bool SimMediationSdk::CompleteConsentFlow(const std::optional<sdk::ConsentFlowError>& error) {
    if (pendingConsentFlows_.empty()) return false;
    auto onCompleted = std::move(pendingConsentFlows_.front());
    pendingConsentFlows_.pop_front();
    Later(0.0, [this, error, onCompleted = std::move(onCompleted)] {
        Record(Kind::Notice, "OnConsentFlowCompleted",
               {error ? std::string(sdk::ConsentFlowErrorCodeName(error->code)) : std::string()});
        // An empty callback is allowed: the notice is still recorded.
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
        // Only calls whose first argument is the format name match. Call names that record
        // something else there, such as a banner's unit, find nothing.
        if (r.kind == Kind::Call && r.name == name && !r.args.empty() && r.args[0] == formatName) found.push_back(r);
    }
    return found;
}

// Names come in call order with repeats kept, so a whole sequence can be compared at once.
std::vector<std::string> SimMediationSdk::CallNames() const {
    std::vector<std::string> names;
    for (const auto& r : records_) {
        if (r.kind == Kind::Call) names.push_back(r.name);
    }
    return names;
}

size_t SimMediationSdk::PendingLoads(FullScreenFormat format) const { return State(format).pendingLoads.size(); }

size_t SimMediationSdk::ListenerCount(FullScreenFormat format) const { return State(format).listeners.size(); }

// Returns null for a unit never created since the last Reset. The pointer leads into banners_, so
// it must not be kept across a Reset, which empties the map.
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
    // Reached only by a value outside the three formats above. policy_ must be set on every path
    // through here.
    return policy_->interstitial;
}

double SimMediationSdk::Uniform(double low, double high) { return UniformDraw(random_, low, high); }

// The comparison is strict: a draw of 0.25 passes a rate of 0.3 but not one of 0.25. A draw is
// used up even when the rate is 0, so changing a rate does not shift later draws.
bool SimMediationSdk::Chance(double rate) { return Uniform(0.0, 1.0) < rate; }

std::string SimMediationSdk::DrawNetwork() {
    const auto& networks = policy_->networks;
    // Drawn before the empty check, so a policy without networks uses as many draws as one with
    // them. With three networks, a draw of 7 picks index 1.
    const uint64_t draw = random_();
    if (networks.empty()) return kDefaultNetwork;
    return networks[draw % networks.size()];
}

void SimMediationSdk::PolicyLoad(FullScreenFormat format, const std::string& adUnitId) {
    const MediationFormatPolicy& p = FormatPolicy(format);
    // Every draw is made whatever the outcome, so one request's fate never shifts another's.
    const double latency = Uniform(p.loadLatencyMin, p.loadLatencyMax);
    const bool fills = Chance(p.fillRate);
    // Braces evaluate their parts from left to right, so the network is always drawn before the
    // revenue. A call with plain parentheses would not promise that order.
    const sdk::AdInfo info{adUnitId, DrawNetwork(), Uniform(p.revenueMin, p.revenueMax)};
    // Connection and start-up are judged when the load is asked for, not when its answer arrives.
    // Without an engine the device counts as online.
    const bool online = !engine::Engine::HasCurrent() || engine::Engine::Current().GetDevice().IsInternetReachable();

    // The first reason that applies wins: not initialized, then offline, then no fill. Each answer
    // takes the drawn latency, failures included.
    if (!initialized_) {
        Later(latency, [this, format, adUnitId] { DeliverLoadFailed(format, adUnitId, {-1, "SDK not initialized"}); });
    } else if (!online) {
        Later(latency, [this, format, adUnitId] { DeliverLoadFailed(format, adUnitId, {-1009, "No internet connection"}); });
    } else if (!fills) {
        Later(latency, [this, format, adUnitId] { DeliverLoadFailed(format, adUnitId, {204, "No fill"}); });
    } else {
        Later(latency, [this, format, info] { DeliverLoaded(format, info); });
    }
    // Drawn for failed loads too. The extra ad comes at least a second after the answer: a latency
    // of 2.0 and a draw of 3.5 put it at 5.5 seconds.
    if (FaultChance(policy_->faults.unsolicited_load)) {
        Later(latency + FaultUniform(1.0, 10.0), [this, format, adUnitId] { PolicyUnsolicitedLoad(format, adUnitId); });
    }
}

// A network that serves a second ad on its own: the SDK holds it ready and says so.
void SimMediationSdk::PolicyUnsolicitedLoad(FullScreenFormat format, const std::string& adUnitId) {
    // Uses the fault stream for the revenue and a fixed network, because DrawNetwork would take a
    // draw from the ordinary stream and shift every later outcome.
    const MediationFormatPolicy& p = FormatPolicy(format);
    const sdk::AdInfo info{adUnitId, kDefaultNetwork, FaultUniform(p.revenueMin, p.revenueMax)};
    RecordFault("unsolicited_load", "OnAdLoaded", {Name(format), adUnitId});
    DeliverLoaded(format, info, "unsolicited_load");
}

// Decides the whole course of one show up front and schedules its steps: displayed, perhaps a
// stale notice, the reward, the close and late revenue. The ordinary draws come before the early
// return, so a refused show uses as many as one that succeeds.
void SimMediationSdk::PolicyShow(FullScreenFormat format, const sdk::AdInfo& info) {
    const MediationFormatPolicy& p = FormatPolicy(format);
    const bool fails = Chance(p.displayFailureRate);
    const double open = Uniform(p.openSecondsMin, p.openSecondsMax);
    const bool rewards = Chance(policy_->rewardRate);

    bool otherOnScreen = false;
    for (const auto& f : formats_) otherOnScreen = otherOnScreen || f.onScreen;
    // Only one ad may be up across all formats. If both reasons apply, the error names the other
    // ad.
    if (fails || otherOnScreen) {
        const sdk::AdError error = otherOnScreen ? sdk::AdError{-23, "Another ad is on screen"}
                                                 : sdk::AdError{-23, "Display failed"};
        Later(0.0, [this, format, info, error] { DeliverDisplayFailed(format, info, error); });
        return;
    }

    // How this show misbehaves, drawn for every show whatever its format.
    const MediationFaults& faults = policy_->faults;
    // From here to lateBy the number of draws is fixed, whichever faults strike, so one rate does
    // not decide which draw another fault gets.
    const bool failsAfterShown = FaultChance(faults.display_failure_after_shown);
    const bool hiddenMissing = FaultChance(faults.missing_hidden);
    const bool revenueLate = FaultChance(faults.late_revenue);
    const bool revenueBare = FaultChance(faults.revenue_without_info);
    const bool rewardLate = FaultChance(faults.reward_after_hidden);
    const bool rewardTwice = FaultChance(faults.duplicate_reward);
    const bool stale = FaultChance(faults.stale_notice);
    const double lateBy = FaultUniform(0.1, 1.0);
    // When revenue is both late and bare, the fault is named late_revenue, but the notice still
    // goes without info because revenueBare is checked separately.
    const std::string revenueFault = revenueLate ? "late_revenue" : revenueBare ? "revenue_without_info" : "";
    auto payRevenue = [this, format, info, revenueBare, revenueFault] {
        if (!revenueFault.empty()) RecordFault(revenueFault, "OnAdRevenuePaid", {Name(format), info.adUnitIdentifier});
        DeliverRevenuePaid(format, info.adUnitIdentifier, revenueBare ? std::nullopt : std::optional<sdk::AdInfo>(info),
                           revenueFault);
    };

    // Set at once rather than in the displayed step, so a second show asked for before that step
    // runs is already refused.
    State(format).onScreen = true;
    // The app is paused before the displayed notice. Revenue that is not late follows it in the
    // same step, so its order after OnAdDisplayed is fixed.
    Later(0.0, [this, format, info, revenueLate, payRevenue] {
        if (policy_->pausesAppWhileOnScreen) SetAppPaused(true);
        DeliverDisplayed(format, info);
        if (!revenueLate) payRevenue();
    });
    // The delay is half the open time, capped at 0.5 seconds: 0.3 for an ad open 0.6 seconds, 0.5
    // for one open 5. The previous ad is copied now, because the next ShowAd replaces shownBefore.
    if (stale && State(format).shownBefore) {
        Later(std::min(0.5, open / 2.0), [this, format, previous = *State(format).shownBefore] {
            PolicyStaleNotice(format, previous);
        });
    }
    // A show that ends in a display failure pays no reward. With the ad open 10 seconds the reward
    // comes at 9; open 1 second, at 0.5. If it is late and lateBy is 0.4, it comes at 10.4.
    if (format == FullScreenFormat::Rewarded && rewards && !failsAfterShown) {
        // The reward comes as the video ends, a moment before the player closes the ad.
        const double at = rewardLate ? open + lateBy : open - std::min(1.0, open / 2.0);
        const std::string fault = rewardLate ? "reward_after_hidden" : "";
        Later(at, [this, format, info, fault] {
            if (!fault.empty()) RecordFault(fault, "OnAdReceivedReward", {Name(format), info.adUnitIdentifier});
            DeliverReward(format, info, fault);
        });
        // Only a reward that is really paid can come twice. The second follows the first by up to
        // half a second, which for a short ad can be after it closes.
        if (rewardTwice) {
            Later(at + FaultUniform(0.0, 0.5), [this, format, info] {
                RecordFault("duplicate_reward", "OnAdReceivedReward", {Name(format), info.adUnitIdentifier});
                DeliverReward(format, info, "duplicate_reward");
            });
        }
    }
    // Closes the ad whatever the fault: the flag drops and the app resumes before any notice, so a
    // listener may show the next ad from OnAdHidden. A display failure takes precedence over a
    // missing hidden notice.
    Later(open, [this, format, info, failsAfterShown, hiddenMissing] {
        State(format).onScreen = false;
        if (policy_->pausesAppWhileOnScreen) SetAppPaused(false);
        if (failsAfterShown) {
            RecordFault("display_failure_after_shown", "OnAdDisplayFailed", {Name(format), info.adUnitIdentifier});
            DeliverDisplayFailed(format, info, {-23, "Display failed after shown"}, "display_failure_after_shown");
        } else if (hiddenMissing) {
            // Only the fault is recorded here; the listeners hear nothing about the close.
            RecordFault("missing_hidden", "OnAdHidden", {Name(format), info.adUnitIdentifier});
        } else {
            DeliverHidden(format, info);
        }
    });
    // lateBy is at least 0.1, so this falls after the closing step.
    if (revenueLate) Later(open + lateBy, payRevenue);
}

// One notice about the ad shown before the current one, as if it had been held up.
void SimMediationSdk::PolicyStaleNotice(FullScreenFormat format, const sdk::AdInfo& previous) {
    // Reward is the last kind, so leaving it out for the other formats only takes a smaller
    // remainder. The order of kNames must match the cases of the switch, or the fault record would
    // name a different notice from the one sent.
    const uint64_t kinds = format == FullScreenFormat::Rewarded ? 4 : 3;
    const uint64_t kind = faultRandom_() % kinds;
    static const char* const kNames[] = {"OnAdDisplayed", "OnAdRevenuePaid", "OnAdHidden", "OnAdReceivedReward"};
    RecordFault("stale_notice", kNames[kind], {Name(format), previous.adUnitIdentifier});
    switch (kind) {
        case 0: DeliverDisplayed(format, previous, "stale_notice"); break;
        case 1: DeliverRevenuePaid(format, previous.adUnitIdentifier, previous, "stale_notice"); break;
        case 2: DeliverHidden(format, previous, "stale_notice"); break;
        default: DeliverReward(format, previous, "stale_notice"); break;
    }
}

void SimMediationSdk::PolicyBannerRound(const std::string& adUnitId, uint64_t generation) {
    auto it = banners_.find(adUnitId);
    // Ends the chain without scheduling another round when the banner is gone, destroyed, or
    // created anew under a higher number.
    if (it == banners_.end() || it->second.destroyed || bannerGenerations_[adUnitId] != generation) return;
    const bool fills = Chance(policy_->bannerFillRate);
    const sdk::AdInfo info{adUnitId, DrawNetwork(), Uniform(policy_->bannerRevenueMin, policy_->bannerRevenueMax)};
    const bool online = !engine::Engine::HasCurrent() || engine::Engine::Current().GetDevice().IsInternetReachable();
    // Being offline wins over no fill in the error. The draws above are made either way, so the
    // connection does not shift later outcomes.
    if (!fills || !online) {
        const sdk::AdError error = online ? sdk::AdError{204, "No fill"} : sdk::AdError{-1009, "No internet connection"};
        NotifyBanner("OnBannerAdLoadFailed", {adUnitId, std::to_string(error.code), error.message},
                     [adUnitId, error](sdk::BannerAdListener& l) { l.OnAdLoadFailed(adUnitId, error); });
    } else {
        // Set before the notice, while the iterator is still good: a listener may change the map,
        // and the banner is looked up again afterwards.
        it->second.loaded = true;
        NotifyBanner("OnBannerAdLoaded", {adUnitId, info.networkName},
                     [adUnitId, info](sdk::BannerAdListener& l) { l.OnAdLoaded(adUnitId, info); });
        const SimBanner* banner = Banner(adUnitId);  // a listener may have changed it
        // Only a banner that is visible after the listeners ran earns revenue; one loaded while
        // hidden earns none for this round.
        if (banner && banner->shown && !banner->destroyed) {
            NotifyBanner("OnBannerAdRevenuePaid", {adUnitId, info.networkName, Number(info.revenue)},
                         [adUnitId, info](sdk::BannerAdListener& l) { l.OnAdRevenuePaid(adUnitId, info); });
        }
    }
    // The next round is scheduled after a failure as well, so a banner recovers once ads fill
    // again. With a refresh time of 0 or less there is only the one round.
    if (policy_->bannerRefreshSeconds > 0.0) {
        Later(policy_->bannerRefreshSeconds, [this, adUnitId, generation] { PolicyBannerRound(adUnitId, generation); });
    }
}

// Works as Chance does, but on the fault stream, and likewise uses a draw even at rate 0.
bool SimMediationSdk::FaultChance(double rate) { return FaultUniform(0.0, 1.0) < rate; }

double SimMediationSdk::FaultUniform(double low, double high) { return UniformDraw(faultRandom_, low, high); }

// The record is named after the fault, and the notice it concerns goes in front of the arguments:
// a missing hidden notice gives "OnAdHidden", format, unit. The format is therefore the second
// argument here, not the first as in call records.
void SimMediationSdk::RecordFault(const std::string& fault, std::string notice, std::vector<std::string> args) {
    args.insert(args.begin(), std::move(notice));
    Record(Kind::Fault, fault, std::move(args));
}

// Without an engine there is nothing to pause, and nothing is recorded either. The record is made
// before the engine is told, so anything recorded in response comes after it.
void SimMediationSdk::SetAppPaused(bool paused) {
    if (!engine::Engine::HasCurrent()) return;
    Record(Kind::Notice, paused ? "AppPaused" : "AppResumed", {});
    engine::Engine::Current().SetAppPaused(paused);
}

}  // namespace sim
