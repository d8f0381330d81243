#pragma once
// The whole game scene the simulator plays: the game's own start-up objects, its pages and
// panels, the world with its enemies, helpers and storages, the banner trigger, the
// transition overlay and the vibration module, wired as the game's scene and assets wire
// them. It also knows what a scenario's taps press and where the player walks.

#include <memory>
#include <string>
#include <vector>

#include "sim/scenario/scenario.h"
#include "sim/scenario/session_host.h"
#include "startup/loading_view.h"

namespace gamesim {

class SessionScene {
public:
    virtual ~SessionScene() = default;

    // Builds everything in the host's running app. The game flow's start-up runs at once.
    static std::unique_ptr<SessionScene> Build(sim::SessionHost& host);

    // A tap (press the named button; false when it is not on screen or unknown) or a move of
    // the player (which also tells the trigger volumes it enters and leaves).
    virtual bool Perform(const sim::ScenarioAction& action) = 0;
    // Every name a scenario may tap, in a stable order.
    virtual std::vector<std::string> TapTargets() const = 0;
    // A tap on `target` would press something on screen now (it presses nothing to find out).
    virtual bool Shows(const std::string& target) const = 0;
    // The loading cover, to watch it open and close.
    virtual const LoadingView* Cover() const = 0;
    // The loading cover or the transition curtain is over the screen: a tap cannot reach the
    // game now (the host may hold taps meanwhile, as it does under a full-screen ad).
    virtual bool Covered() const { return false; }
};

}  // namespace gamesim
