#include "sim/scenario/session_host.h"

#include <algorithm>
#include <limits>

#include "platform/engine/log.h"
#include "platform/java/java_runtime.h"
#include "platform/sdk/sdk_registry.h"

namespace sim {

namespace {

// An action is due this close to its time (summed frame deltas round).
constexpr double kDueEpsilon = 1e-6;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The banner network describes a call or notice as "load 2 collapsible=bottom ...": the
// first word is the call, the rest its arguments.
class BannerRecorder : public SimBannerObserver {
public:
    explicit BannerRecorder(Trace& trace) : trace_(trace) {}
    void OnCall(const BannerCall& call) override {
        // The executor's posts are plumbing, not something the game asked of the network.
        if (call.kind == BannerCall::Kind::Post) return;
        auto [name, args] = Split(call.Text());
        trace_.Sdk("banner", name, std::move(args));
    }
    // A failed load names its error code: 3 no fill, 2 no network.
    void OnNotice(const BannerNotice& notice) override {
        auto [name, args] = Split(notice.kind == BannerNotice::Kind::LoadFailed
                                      ? notice.Text() + " " + std::to_string(notice.error.code)
                                      : notice.Text());
        trace_.SdkNotice("banner", name, std::move(args), notice.fault);
    }
    void OnFault(const std::string& fault, const BannerNotice& notice) override {
        auto [name, args] = Split(notice.Text());
        trace_.Fault("banner", fault, name, std::move(args));
    }

private:
    // The words of `text`, split at white space as a stream reads them.
    static std::pair<std::string, nlohmann::ordered_json> Split(const std::string& text) {
        const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        std::string call;
        auto args = nlohmann::ordered_json::array();
        size_t i = 0;
        for (;;) {
            while (i < text.size() && space(text[i])) ++i;
            if (i == text.size()) break;
            const size_t start = i;
            while (i < text.size() && !space(text[i])) ++i;
            if (call.empty()) {
                call.assign(text, start, i - start);
            } else {
                args.push_back(text.substr(start, i - start));
            }
        }
        return {call, std::move(args)};
    }

    Trace& trace_;
};

}  // namespace

SessionHost::SessionHost(engine::KeyValueStore& store, const Scenario& scenario, Trace& trace, int session,
                         platform::javabridge::JavaRuntime* java)
    : scenario_(scenario), trace_(trace) {
    const uint64_t seed = SessionSeed(scenario.seed, session);
    engine::EngineConfig config;
    if (scenario.utcStart) config.utcStart = *scenario.utcStart;
    engine_ = std::make_unique<engine::Engine>(store, config);
    logSink_ = std::make_shared<TraceLogSink>(trace_);
    engine_->Logs().AddSink(logSink_);
    engine_->OnStoreSaved().Subscribe(engine::Delegate<void(bool)>::FromCallable(this, [this](bool ok) {
        trace_.Store(ok ? "save" : "save_failed");
    }));

    engine::Device& device = engine_->GetDevice();
    device.SetScreen(scenario.device.screen);
    device.SetReachability(scenario.device.internet ? engine::InternetReachability::ReachableViaLocalArea
                                                    : engine::InternetReachability::NotReachable);
    if (scenario.device.id) {
        device.SetUniqueIdentifier(*scenario.device.id);
    } else {
        std::mt19937_64 random(scenario.seed);
        device.SetUniqueIdentifier(engine::Device::LoadOrCreateInstallId(store, random));
    }

    analytics_.SetAutoAnswer(scenario.analytics.status, scenario.analytics.delay);
    for (const auto& [key, value] : scenario.remoteConfig.values) remoteConfig_.SetRemoteValue(key, value);
    remoteConfig_.SetThrottledFor(scenario.remoteConfig.throttleSeconds);
    remoteConfig_.SetAutoAnswer(scenario.remoteConfig.answer, scenario.remoteConfig.delay);
    MediationPolicy mediationPolicy = scenario.mediation;
    mediationPolicy.seed = seed;
    mediation_.SetPolicy(mediationPolicy);
    mediation_.onRecord = [this](const MediationRecord& record) {
        nlohmann::ordered_json args(nlohmann::ordered_json::array_t(record.args.begin(), record.args.end()));
        switch (record.kind) {
            case MediationRecord::Kind::Call: trace_.Sdk("mediation", record.name, std::move(args)); break;
            case MediationRecord::Kind::Notice:
                trace_.SdkNotice("mediation", record.name, std::move(args), record.fault);
                break;
            case MediationRecord::Kind::Fault: {
                const std::string notice = args.empty() ? "" : args[0].get<std::string>();
                if (!args.empty()) args.erase(args.begin());
                trace_.Fault("mediation", record.name, notice, std::move(args));
                break;
            }
        }
    };
    // The banner network draws from its own stream of the seed.
    banner_.UsePolicy(scenario.banner, seed ^ 0x9e3779b97f4a7c15ULL);
    bannerRecorder_ = std::make_unique<BannerRecorder>(trace_);
    banner_.SetObserver(bannerRecorder_.get());

    tracedAnalytics_ = std::make_unique<TracingAnalyticsSdk>(analytics_, trace_);
    tracedRemoteConfig_ = std::make_unique<TracingRemoteConfigSdk>(remoteConfig_, trace_);
    auto& registry = sdk::SdkRegistry::Current();
    registry.analytics = tracedAnalytics_.get();
    registry.remoteConfig = tracedRemoteConfig_.get();
    registry.mediation = &mediation_;
    registry.bannerNetwork = &banner_;
    platform::javabridge::InstallJavaRuntime(java != nullptr ? java : &android_);
}

// The recorders are detached first, so SDK calls made during the engine's teardown are not traced.
// The engine goes next, while the SDKs and the Java runtime it may still reach exist.
SessionHost::~SessionHost() {
    banner_.SetObserver(nullptr);
    mediation_.onRecord = nullptr;
    engine_.reset();
    platform::javabridge::InstallJavaRuntime(nullptr);
}

bool SessionHost::FullScreenAdOnScreen() const { return mediation_.OnScreenFormats() != 0; }

bool SessionHost::IsDue(const ScenarioAction& action) const {
    const auto& clock = engine_->GetClock();
    if (action.atGame) return clock.GameTime() + kDueEpsilon >= *action.atGame;
    return clock.RealTime() + kDueEpsilon >= *action.atReal;
}

void SessionHost::Perform(const ScenarioAction& action, const GameAction& gameAction) {
    trace_.Player(action.KindName(), action.TargetText());
    switch (action.kind) {
        case ScenarioAction::Kind::Pause: {
            // While a full-screen ad has the app paused, the trip away and back is the ad's
            // screen's own: the game, behind it, sees neither.
            const bool reachesTheGame = !engine_->IsAppPaused();
            if (reachesTheGame) engine_->SetAppPaused(true);
            engine_->GetClock().PassRealTime(action.seconds);
            if (reachesTheGame) engine_->SetAppPaused(false);
            break;
        }
        case ScenarioAction::Kind::TimeScale: engine_->GetClock().SetTimeScale(action.scale); break;
        case ScenarioAction::Kind::Internet:
            engine_->GetDevice().SetReachability(action.reachable ? engine::InternetReachability::ReachableViaLocalArea
                                                                  : engine::InternetReachability::NotReachable);
            break;
        case ScenarioAction::Kind::Quit:
            engine_->Quit();
            quit_ = true;
            break;
        case ScenarioAction::Kind::Tap:
        case ScenarioAction::Kind::MovePlayer:
        case ScenarioAction::Kind::RemoveAds:
            if (!gameAction || !gameAction(action)) {
                engine::Log::Warning("Scenario: " + action.KindName() + " " + action.TargetText() + " could not be done.");
            }
            break;
    }
}

void SessionHost::Run(const GameAction& gameAction, const FrameHook& afterFrame, const CoverQuery& covered,
                      const PlayerTurn& playerTurn) {
    std::vector<bool>& done = actionsRun_;
    done.assign(scenario_.actions.size(), false);
    // Kept in locals: the frame's calls could change members as far as the compiler knows,
    // and would make every frame read them again.
    engine::Engine& engine = *engine_;
    const auto& clock = engine.GetClock();
    const double duration = scenario_.duration;
    // The earliest time, on each clock, at which an action that has not run falls due. Until
    // one of them comes no action is due, and a frame has nothing to look at; a tap that waits
    // for the screen keeps its time, so the frames look again until it has run.
    double nextGame = -kInfinity, nextReal = -kInfinity;
    int intervalFps = clock.TargetFrameRate();
    double interval = engine.FrameInterval();
    while (!quit_ && clock.RealTime() + 1e-9 < duration) {
        if (playerTurn && !playerTurn()) break;
        if (clock.GameTime() + kDueEpsilon >= nextGame || clock.RealTime() + kDueEpsilon >= nextReal) {
            bool tapped = false;
            for (size_t i = 0; i < scenario_.actions.size() && !quit_; ++i) {
                if (done[i] || !IsDue(scenario_.actions[i])) continue;
                if (scenario_.actions[i].kind == ScenarioAction::Kind::Tap) {
                    // The player waits for what covers the game to go, and taps one thing at a time.
                    if (tapped || FullScreenAdOnScreen() || (covered && covered())) continue;
                    tapped = true;
                }
                done[i] = true;
                Perform(scenario_.actions[i], gameAction);
            }
            nextGame = nextReal = kInfinity;
            for (size_t i = 0; i < scenario_.actions.size(); ++i) {
                if (done[i]) continue;
                const ScenarioAction& action = scenario_.actions[i];
                if (action.atGame) nextGame = std::min(nextGame, *action.atGame);
                if (action.atReal) nextReal = std::min(nextReal, *action.atReal);
            }
        }
        if (quit_) break;
        // The interval changes only with the target frame rate: no division every frame.
        if (const int fps = clock.TargetFrameRate(); fps != intervalFps) {
            intervalFps = fps;
            interval = engine.FrameInterval();
        }
        engine.Tick(interval);
        if (afterFrame) afterFrame();
    }
    if (!quit_ && !engine_->IsAppPaused()) engine_->SetAppPaused(true);
}

}  // namespace sim
