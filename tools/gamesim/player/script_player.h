#pragma once
// The scripted player: the scenario's actions at their times, played by the session host.

#include "gamesim/player/player.h"

namespace gamesim {

class ScriptPlayer final : public Player {
public:
    bool HostPlays(const sim::ScenarioAction&) const override { return true; }
    bool Turn(GameScreen&) override { return true; }

private:
    EndReason Ending() const override { return EndReason::Script; }
};

}  // namespace gamesim
