#pragma once
// What a player sees of the running game and what their finger reaches: the session room
// shows a player its scene through this, so the player room never needs the scene itself.

#include <string>
#include <vector>

#include "platform/engine/math.h"
#include "platform/sdk/mediation_sdk.h"

namespace gamesim {

class GameScreen {
public:
    virtual ~GameScreen() = default;

    // Real seconds since the app started: the player's clock, ads and pauses included.
    virtual double RealTime() const = 0;
    // The full-screen ads on screen now, bit (1 << format) for each format.
    virtual unsigned AdsOnScreen() const = 0;
    // The loading cover or the transition curtain is over the game: no tap reaches it.
    virtual bool Covered() const = 0;
    // A tap on `target` (one of TapTargets) would press something on screen now.
    virtual bool Shows(const std::string& target) const = 0;
    // Taps `target` as a scenario's tap does (a "player" record in the trace, then the press).
    // False when it pressed nothing; the log says why.
    virtual bool Tap(const std::string& target) = 0;
    // Walks the player character to `to` (the trigger volumes hear it come and go).
    virtual bool Move(engine::Vector3 to) = 0;
    // Every name the game has a button for, in a stable order.
    virtual std::vector<std::string> TapTargets() const = 0;
};

}  // namespace gamesim
