#pragma once
// The game scene's own start-up objects, as the scene lays them out: the loading cover and
// the game flow that holds it. Building the scene runs the game flow's start-up at once.
// The program adds the rest of the game (pages, world, player) around it.

#include <string_view>

#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "startup/game_flow.h"
#include "startup/loading_view.h"

struct GameScene {
    static constexpr std::string_view kName = "Game";

    engine::Ref<GameFlow> gameFlow;
    engine::Ref<LoadingView> loadingView;

    // Builds the objects in the running scene: the cover (hidden until the game flow opens
    // it), then the game flow, whose start-up runs as it is activated.
    static GameScene Build(engine::Engine& engine);
    // Makes Build the builder of the scene named kName.
    static void Register(engine::Engine& engine);
};
