/*
 * Wires up the scene when the controller is created: pages and skins first, then the enemies, the
 * level loader's hooks and the player, and last the main menu. A later world load comes back
 * through those hooks: the builder makes or reloads the world, and the loaded event shows the HUD.
 */
#include "gamesim/world/scene_game_controller.h"

#include "gamesim/world/scene_player_combat.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_object.h"
#include "platform/template/levels/level_loader.h"
#include "platform/template/world/physics_layers.h"
#include "ui/pages/ui_main_menu.h"

namespace gamesim {

namespace {
using WorldLoadedHandler = engine::Event<int>::Handler;
}

void SceneGameController::OnCreate() {
    if (pageController) {
        pageController->Initialise();
    } else {
        engine::Log::Error("SceneGameController has no page controller: no page can be shown", this);
    }
    if (skinsController) skinsController->Initialise();
    SceneWorld::RegisterEnemies();

    // OnDestroy does not take the builder back, so the lambda holds a Ref and tests it on each
    // call.
    const engine::Ref<SceneGameController> self(this);
    tmpl::LevelLoader::SetWorldBuilder([self](int worldIndex) {
        if (self) self->BuildWorld(worldIndex);
    });
    worldLoaded = tmpl::LevelLoader::OnWorldLoaded().Connect(WorldLoadedHandler::Bind<&SceneGameController::OnWorldLoaded>(this));

    engine::SceneObject& playerObject = GetSceneObject().GetEngine().CreateObject("Player");
    playerObject.SetLayer(tmpl::PhysicsLayers::Character);
    playerObject.GetTransform().position = kPlayerStart;
    player = engine::Ref<tmpl::PlayerBehavior>(playerObject.AddComponent<tmpl::PlayerBehavior>());
    playerObject.AddComponent<ScenePlayerCombat>();

    tmpl::PageController::ShowPage<UIMainMenu>();
}

// The handler is bound to a plain this, so the connection must end before the controller does.
void SceneGameController::OnDestroy() { worldLoaded.Disconnect(); }

// There is one world; whichever index is current, it is this one.
void SceneGameController::BuildWorld(int /*worldIndex*/) {
    // Reloading keeps the same SceneWorld object, so a pointer from World() stays good across
    // loads.
    if (world) {
        world->Reload();
        return;
    }
    world = std::make_unique<SceneWorld>(SceneWorld::Build(GetSceneObject().GetEngine()));
}

void SceneGameController::OnWorldLoaded(int /*worldIndex*/) {
    if (hud) tmpl::PageController::ShowPage(*hud);
}

}  // namespace gamesim
