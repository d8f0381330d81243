#include "gamesim/world/scene_player_combat.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/math.h"
#include "platform/engine/time.h"
#include "platform/template/characters/base_enemy_behavior.h"

namespace gamesim {

namespace {
// Within reach, tested on the squared distance: only an enemy within it needs its distance.
const float kReachBound = engine::SquaredDistanceBound(ScenePlayerCombat::kReach);
}  // namespace

void ScenePlayerCombat::OnCreate() {
    player = engine::Ref<tmpl::PlayerBehavior>(GetSceneObject().GetComponent<tmpl::PlayerBehavior>());
}

void ScenePlayerCombat::OnUpdate() {
    // Tested once: the player cannot go away during a frame (destruction waits for its end).
    tmpl::PlayerBehavior* self = player.Get();
    if (!self) return;
    self->health = std::min(self->maxHealth, self->health + kHealthPerSecond * engine::Time::DeltaTime());

    const double now = engine::Time::GameTime();
    if (now + 1e-6 < nextSwingAt) return;
    tmpl::BaseEnemyBehavior* nearest = NearestInReach(self->GetPosition());
    if (!nearest) return;
    nextSwingAt = now + kSwingSeconds;
    ++swings;
    nearest->TakeDamage(kDamage);
    if (nearest->IsDead()) ++kills;
}

tmpl::BaseEnemyBehavior* ScenePlayerCombat::NearestInReach(engine::Vector3 at) const {
    tmpl::BaseEnemyBehavior* nearest = nullptr;
    float nearestDistance = kReach;
    // Rising enemies cannot be hit yet; the first found of two as near wins (scene order).
    GetSceneObject().GetEngine().ForEachFound<tmpl::BaseEnemyBehavior>([&](tmpl::BaseEnemyBehavior& enemy) {
        if (enemy.IsDead() || enemy.IsPlayingSpawnAnimation()) return;
        if (!engine::NearerThan(enemy.GetPosition(), at, kReachBound)) return;  // out of reach: never the nearest
        const float d = engine::Distance(enemy.GetPosition(), at);
        if (d < nearestDistance) {
            nearest = &enemy;
            nearestDistance = d;
        }
    });
    return nearest;
}

}  // namespace gamesim
