#pragma once
// The template's game controller as this game's scene has it: its creation initialises the
// page system, the skins, the world builder and the player, and shows the main menu.

#include <memory>

#include "gamesim/world/scene_world.h"
#include "gameplay/player_skins_controller.h"
#include "platform/engine/component.h"
#include "platform/engine/connection.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/template/characters/player_behavior.h"
#include "platform/template/pages/page.h"
#include "platform/template/pages/page_controller.h"

namespace gamesim {

class SceneGameController : public engine::Component {
public:
    static constexpr engine::Vector3 kPlayerStart{0.0f, 0.0f, 0.0f};

    // Set in the scene.
    engine::Ref<tmpl::PageController> pageController;
    engine::Ref<PlayerSkinsController> skinsController;
    engine::Ref<tmpl::Page> hud;

    const engine::Ref<tmpl::PlayerBehavior>& Player() const { return player; }
    // The world once it has been built; null before the first load.
    const SceneWorld* World() const { return world.get(); }

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    // The world builder: the world is built the first time the main menu's play loads it.
    void BuildWorld(int worldIndex);
    // The HUD shows whenever a world has loaded.
    void OnWorldLoaded(int worldIndex);

    engine::Ref<tmpl::PlayerBehavior> player;
    std::unique_ptr<SceneWorld> world;
    engine::Connection worldLoaded;  // ends with the controller
};

}  // namespace gamesim
