#pragma once
// A place in the world that spawns one enemy of a configured type once its ground has opened
// and the player comes within its detection radius, and again a set time after that enemy dies.

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/connection.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/ui/color.h"
#include "platform/template/audio/audio_clip.h"
#include "platform/template/characters/base_enemy_behavior.h"
#include "platform/template/characters/enemy_type.h"
#include "platform/template/world/ground_openable.h"
#include "platform/template/world/world_behavior.h"
#include "platform/template/world/world_element.h"

class EnemySpawnPoint : public engine::Component, public tmpl::WorldElement, public tmpl::GroundOpenable {
public:
    // Set in the scene.
    tmpl::EnemyType enemyType = tmpl::EnemyType::Skeleton;
    engine::Ref<engine::SceneObject> spawnPoint;  // where the enemy stands (position and rotation)
    tmpl::AudioClipRef spawnSound;                // optional
    float playerDetectionRadius = 10.0f;
    bool shouldRespawnAfterDeath = true;
    float respawnDuration = 10.0f;

    // The live enemy this point spawned, if any.
    const engine::Ref<tmpl::BaseEnemyBehavior>& Enemy() const { return enemy; }
    bool IsActive() const { return IsEnabled(); }
    float SpawnAllowedTime() const { return spawnAllowedTime; }
    int SpawnCounter() const { return spawnCounter; }

    // World element.
    int InitialisationOrder() const override { return 100; }
    engine::Ref<tmpl::WorldBehavior> LinkedWorldBehavior() const override { return linkedWorldBehavior; }
    void SetLinkedWorldBehavior(engine::Ref<tmpl::WorldBehavior> world) override { linkedWorldBehavior = std::move(world); }
    void OnWorldLoaded() override;
    void OnWorldUnloaded() override;

    // Ground openable.
    void OnGroundOpen(bool immediately) override;
    void OnGroundHidden(bool immediately) override;

    // The detection radius as the editor draws it when the point is selected: a closed red
    // line through these points.
    std::vector<engine::Vector3> GizmoPoints() const;
    static engine::Color GizmoColor() { return engine::Color{1.0f, 0.0f, 0.0f, 1.0f}; }

protected:
    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    // Past the frame's gates: spawns when no enemy of this point lives and the player is near.
    void SpawnCheck();
    bool HasLiveEnemy() const;
    void OnEnemyDied(tmpl::BaseEnemyBehavior& died);

    engine::Ref<tmpl::BaseEnemyBehavior> enemy;
    engine::Connection enemyDied;  // to the death of `enemy` while it is this point's
    engine::Ref<tmpl::WorldBehavior> linkedWorldBehavior;
    float spawnAllowedTime = 0.0f;
    int spawnCounter = 0;
    bool rearmOnLoad = false;  // the last unload took this point's enemy
    bool missingSpawnPointReported = false;
};
