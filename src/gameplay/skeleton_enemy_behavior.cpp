/*
 * Ties the skeleton's animation events to its virtual steps, so the animation's timing decides
 * when the blow, the particles and the drops happen; the handlers are added after the base class's
 * own OnCreate.
 */
#include "gameplay/skeleton_enemy_behavior.h"

#include "platform/engine/math.h"
#include "platform/template/characters/damage_source.h"
#include "platform/template/characters/player_behavior.h"

using tmpl::EnemyAnimationEventType;

void SkeletonEnemyBehavior::OnCreate() {
    BaseEnemyBehavior::OnCreate();
    // Through the virtual steps, so that a class derived from the skeleton may change them.
    animationCallbacks.Add(EnemyAnimationEventType::SpawnEnded, [this] { OnSpawnAnimationEnded(); });
    animationCallbacks.Add(EnemyAnimationEventType::Hit, [this] { OnHit(); });
    animationCallbacks.Add(EnemyAnimationEventType::HitEnded, [this] { OnHitEnded(); });
    animationCallbacks.Add(EnemyAnimationEventType::PlaySpawnParticle, [this] { PlaySpawnParticle(); });
    animationCallbacks.Add(EnemyAnimationEventType::PlayDeathParticle, [this] { PlayDeathParticle(); });
    animationCallbacks.Add(EnemyAnimationEventType::DropResourcesOnDeath, [this] { SpawnDropsOnDeath(); });
}

// Distance is measured when the event fires, so a player who has moved out to exactly 1.0 by then
// takes nothing, while one at 0.9 takes 10.
void SkeletonEnemyBehavior::OnHit() {
    const auto& player = tmpl::PlayerBehavior::Current();
    if (!player) return;
    if (engine::Distance(GetPosition(), player->GetPosition()) < HitDistance) {
        player->TakeDamage(tmpl::DamageSource{HitDamage, engine::Ref<engine::Component>(this)}, GetPosition(), true);
    }
}
