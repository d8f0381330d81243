#pragma once
// A fresh app with every SDK simulated and driven by hand (analytics, remote configuration,
// mediation, banner network), the game scene's start-up objects on demand, and the steps
// that answer the services one by one. Time is virtual: Advance and Frames tick at 60 fps.

#include <functional>
#include <memory>
#include <string>

#include "platform/sdk/mediation_sdk.h"
#include "sim/analytics/sim_remote_config_sdk.h"
#include "sim/banner_network/sim_banner_network_sdk.h"
#include "sim/mediation/sim_mediation_sdk.h"
#include "startup/game_scene.h"
#include "support/game_fixture.h"

class GameSceneTest : public GameTest {
protected:
    using Format = sdk::FullScreenFormat;

    GameSceneTest();
    // The app ends before the simulated SDKs go.
    ~GameSceneTest() override;

    // Puts the two ad SDKs into this run's registry.
    void InstallAds();
    // Ends this run and starts the next on the same storage, with every SDK installed again and
    // starting afresh: analytics and remote configuration are new (see RestartGame), the
    // mediation SDK forgets the previous run, the banner network is a new one. The answering
    // helpers below therefore always act on the current run.
    void RestartGameScene();
    // Makes the next run a later session: the record on storage says the game has already
    // started `sessions` times on this device. Restarts the app.
    void StartAfterEarlierSessions(int sessions = 1);

    // Builds the game scene in the running app; its start-up runs now.
    GameScene& StartGameScene();

    // --- answering the services; each runs the frame that delivers the answer -----------------
    void AnswerAnalytics(sdk::DependencyStatus status = sdk::DependencyStatus::Available);
    void AnswerFetch(sim::FetchAnswer answer = sim::FetchAnswer::Success);
    void StartMediationSdk(const sdk::SdkConfiguration& configuration = {});
    void StartBannerNetworkSdk();
    // Analytics ready, the fetch answered, both ad SDKs started: in that order.
    void StartAllServices();

    // Answers the oldest load of the format as filled.
    void LoadFullScreen(Format format);
    // The shown ad of the format is watched to the end: displayed, paid, the reward for a
    // rewarded ad, hidden; then the frames that deliver it all (and the reward's delay) run.
    void WatchFullScreen(Format format);

    // --- reading the state ------------------------------------------------------------------
    // Runs frames until `condition` holds, for at most `limit` real seconds; whether it held.
    bool RunUntil(const std::function<bool()>& condition, double limit = 30.0);
    double RealNow() const;
    double GameNow() const;
    // The newest view of each banner kind, 0 without one (a collapsible one asks with extras).
    int AdaptiveView() const;
    int CollapsibleView() const;
    std::string AdUnitOf(int view) const;
    bool OnScreen(int view) const;
    // Mediation calls of `name` for the format.
    size_t CallCount(const std::string& name, Format format) const;

    // The banner network of this run; a restart makes a new one, as it has no reset.
    sim::SimBannerNetworkSdk& Network() { return *network_; }
    const sim::SimBannerNetworkSdk& Network() const { return *network_; }

    sim::SimMediationSdk mediation;
    GameScene scene;

private:
    std::unique_ptr<sim::SimBannerNetworkSdk> network_ = std::make_unique<sim::SimBannerNetworkSdk>();

    int NewestView(bool collapsible) const;
};
