#include "sim/scenario/scenario.h"

namespace sim {

namespace {
ScenarioAction At(double at, ScenarioAction::Kind kind) {
    ScenarioAction a;
    a.kind = kind;
    a.atGame = at;
    return a;
}
ScenarioAction Tap(double at, std::string target) {
    ScenarioAction a = At(at, ScenarioAction::Kind::Tap);
    a.target = std::move(target);
    return a;
}
ScenarioAction Move(double at, engine::Vector3 position) {
    ScenarioAction a = At(at, ScenarioAction::Kind::MovePlayer);
    a.position = position;
    return a;
}
ScenarioAction Pause(double at, double seconds) {
    ScenarioAction a = At(at, ScenarioAction::Kind::Pause);
    a.seconds = seconds;
    return a;
}
}  // namespace

Scenario DefaultScenario() {
    Scenario s;
    s.name = "default session";
    s.seed = 1;
    s.duration = 300.0;
    s.actions = {
        // Straight into the game: still inside the 10 s start-up gate, so no interstitial.
        Tap(6.0, "mainmenu_play"),
        // Walk through the banner trigger in the world.
        Move(12.0, {0.0f, 0.0f, 10.0f}),
        Move(14.0, {0.0f, 0.0f, 20.0f}),
        Move(16.0, {0.0f, 0.0f, 0.0f}),
        // Sell a row, then everything for a video, then close the inventory.
        Tap(20.0, "open:inventory"),
        Tap(22.0, "inventory_sell_item"),
        Tap(40.0, "intentory_sell_all"),
        Tap(60.0, "inventory_close"),
        // A chest for a video.
        Tap(70.0, "open:chest"),
        Tap(72.0, "chest_unlock"),
        // An upgrade bought with coins behind an interstitial.
        Tap(100.0, "open:upgrades"),
        Tap(102.0, "upgrade_item:0"),
        Tap(130.0, "upgrade_close"),
        // A look at the store.
        Tap(135.0, "open:store"),
        Tap(138.0, "shop_close"),
        // The knight: unlocked for a video the first time, put on behind an interstitial later;
        // then back to the default skin.
        Tap(140.0, "open:skins"),
        Tap(142.0, "wear_skin:skin_knight"),
        Tap(180.0, "select_skin:skin_default"),
        Tap(182.0, "close:skins"),
        // To the home screen and back: the app-open ad's moment.
        Pause(200.0, 30.0),
        Tap(215.0, "open:pause"),
        Tap(217.0, "setting_close"),
        At(240.0, ScenarioAction::Kind::Quit),
    };
    return s;
}

}  // namespace sim
