/*
 * Turns a tap or a move into a scenario action and performs it on the scene. The "player" record
 * is written before the attempt, so one that fails is in the trace too, followed by a warning and
 * false.
 */
#include "gamesim/session/scene_screen.h"

#include "platform/engine/log.h"

namespace gamesim {

bool SceneScreen::Tap(const std::string& target) {
    sim::ScenarioAction tap;
    tap.kind = sim::ScenarioAction::Kind::Tap;
    tap.target = target;
    return Perform(tap);
}

bool SceneScreen::Move(engine::Vector3 to) {
    sim::ScenarioAction move;
    move.kind = sim::ScenarioAction::Kind::MovePlayer;
    move.position = to;
    return Perform(move);
}

bool SceneScreen::Perform(const sim::ScenarioAction& action) {
    trace_.Player(action.KindName(), action.TargetText());
    if (scene_.Perform(action)) return true;
    engine::Log::Warning("Player: " + action.KindName() + " " + action.TargetText() + " could not be done.");
    return false;
}

}  // namespace gamesim
