#pragma once
// The session's scene as its player sees it: what the host and the scene show, taps and moves
// made as a scenario's are (a "player" record in the trace, then the scene's press).

#include "gamesim/player/game_screen.h"
#include "gamesim/session/session_scene.h"
#include "sim/scenario/session_host.h"
#include "sim/trace/trace.h"

namespace gamesim {

class SceneScreen final : public GameScreen {
public:
    // All three must outlive it.
    SceneScreen(sim::SessionHost& host, SessionScene& scene, sim::Trace& trace)
        : clock_(host.Engine().GetClock()), mediation_(host.Mediation()), scene_(scene), trace_(trace) {}

    // Looked at every frame: straight to the clock and the SDK, kept from the host.
    double RealTime() const override { return clock_.RealTime(); }
    unsigned AdsOnScreen() const override { return mediation_.OnScreenFormats(); }
    bool Covered() const override { return scene_.Covered(); }
    bool Shows(const std::string& target) const override { return scene_.Shows(target); }
    bool Tap(const std::string& target) override;
    bool Move(engine::Vector3 to) override;
    std::vector<std::string> TapTargets() const override { return scene_.TapTargets(); }

private:
    bool Perform(const sim::ScenarioAction& action);

    const engine::Clock& clock_;
    const sim::SimMediationSdk& mediation_;
    SessionScene& scene_;
    sim::Trace& trace_;
};

}  // namespace gamesim
