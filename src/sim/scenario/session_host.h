#pragma once
// One app start on the simulated device: the engine on the device's store, every simulated
// SDK in its policy mode behind a recorder that writes the trace, and the main loop that
// plays the scenario's actions at their times. What a scene is made of and what a tap
// presses are the game's business: the program hands them in.

#include <functional>
#include <memory>
#include <random>

#include "platform/engine/engine.h"
#include "sim/analytics/sim_analytics_sdk.h"
#include "sim/analytics/sim_remote_config_sdk.h"
#include "sim/android/android_runtime.h"
#include "sim/banner_network/sim_banner_network_sdk.h"
#include "sim/mediation/sim_mediation_sdk.h"
#include "sim/scenario/scenario.h"
#include "sim/trace/trace.h"
#include "sim/trace/trace_log_sink.h"
#include "sim/trace/tracing_analytics_sdk.h"

namespace sim {

class SessionHost {
public:
    // Starts the app: constructs the engine on `store`, sets up the device and installs the
    // SDKs. The store must outlive the host. `session` is the app start this is on the store
    // (1 for the first); the SDKs draw from SessionSeed(scenario seed, session). The phone's
    // Java is `java` when given (it must outlive the host), otherwise the stand-in Android
    // runtime.
    SessionHost(engine::KeyValueStore& store, const Scenario& scenario, Trace& trace, int session = 1,
                platform::javabridge::JavaRuntime* java = nullptr);
    ~SessionHost();
    SessionHost(const SessionHost&) = delete;
    SessionHost& operator=(const SessionHost&) = delete;

    engine::Engine& Engine() { return *engine_; }
    SimMediationSdk& Mediation() { return mediation_; }
    SimBannerNetworkSdk& BannerNetwork() { return banner_; }
    SimAnalyticsSdk& Analytics() { return analytics_; }
    SimRemoteConfigSdk& RemoteConfig() { return remoteConfig_; }
    AndroidRuntime& Android() { return android_; }

    // What the game does with the actions only it understands (taps, player moves, removing
    // ads). It says
    // whether the action could be carried out; the reason goes to the log.
    using GameAction = std::function<bool(const ScenarioAction&)>;
    // Called after every frame.
    using FrameHook = std::function<void()>;
    // True while something covers the game's interface (a loading cover, a curtain).
    using CoverQuery = std::function<bool()>;
    // The player's own turn at the start of every frame, before the due actions; false when
    // the player leaves, which ends the session as running out of time does.
    using PlayerTurn = std::function<bool()>;

    // Plays the session: frames at the target frame rate (60 when none is set) until the
    // duration has passed in real time or the app quits. Actions run when their time has
    // come, in file order. A tap waits while a full-screen ad or `covered` covers the screen,
    // and a player taps at most once a frame. A session that runs out of time ends as a
    // player leaves: the app goes to the background.
    void Run(const GameAction& gameAction, const FrameHook& afterFrame = {}, const CoverQuery& covered = {},
             const PlayerTurn& playerTurn = {});

    bool Quitted() const { return quit_; }
    // After Run: whether each of the scenario's actions was carried out, in file order.
    const std::vector<bool>& ActionsRun() const { return actionsRun_; }

private:
    void Perform(const ScenarioAction& action, const GameAction& gameAction);
    bool IsDue(const ScenarioAction& action) const;
    bool FullScreenAdOnScreen() const;

    const Scenario& scenario_;
    Trace& trace_;
    SimAnalyticsSdk analytics_;
    SimRemoteConfigSdk remoteConfig_;
    SimMediationSdk mediation_;
    SimBannerNetworkSdk banner_;
    AndroidRuntime android_;
    std::unique_ptr<TracingAnalyticsSdk> tracedAnalytics_;
    std::unique_ptr<TracingRemoteConfigSdk> tracedRemoteConfig_;
    std::unique_ptr<SimBannerObserver> bannerRecorder_;
    std::shared_ptr<TraceLogSink> logSink_;
    std::unique_ptr<engine::Engine> engine_;
    bool quit_ = false;
    std::vector<bool> actionsRun_;
};

}  // namespace sim
