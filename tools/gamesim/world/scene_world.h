#pragma once
// The session's one world: the camp with its helpers, fishing places, building site,
// storages and chest, the skeleton spawn points and the collapsible banner trigger.

#include <vector>

#include "gamesim/world/scene_helper_work.h"
#include "gamesim/world/scene_storage.h"
#include "gameplay/enemy_spawn_point.h"
#include "platform/engine/engine.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/ui/trigger_volume.h"
#include "platform/template/animation/animator.h"
#include "platform/template/characters/helper_behavior.h"
#include "platform/template/chests/chest.h"
#include "platform/template/world/box_collider.h"
#include "platform/template/world/world_behavior.h"

namespace gamesim {

struct SceneWorld {
    // A trigger volume and the box it covers around its object. The engine has no physics:
    // whoever moves a character tells the volumes it enters and leaves (see Contains).
    struct Trigger {
        engine::Ref<engine::TriggerVolume> volume;
        tmpl::BoxCollider box;

        // Inside or on the box; nothing is inside a volume that has gone.
        bool Contains(engine::Vector3 point) const;
    };

    engine::Ref<tmpl::WorldBehavior> world;
    std::vector<engine::Ref<EnemySpawnPoint>> spawnPoints;
    engine::Ref<tmpl::Chest> chest;
    std::vector<engine::Ref<tmpl::HelperBehavior>> helpers;
    std::vector<engine::Ref<SceneStorage>> storages;
    engine::Ref<SceneHelperWork> work;
    std::vector<Trigger> triggers;

    // Builds the world's objects, links and loads its elements and opens the spawn points'
    // ground (growing them in).
    static SceneWorld Build(engine::Engine& engine);
    // Opens the world again after a later load: its enemies went back to the pool on the
    // unload, and the points show at once.
    void Reload();

    // The game data's enemy templates: the skeleton, with its animator and the brain that
    // drives it. Once per run, before any spawn point spawns.
    static void RegisterEnemies();
};

}  // namespace gamesim
