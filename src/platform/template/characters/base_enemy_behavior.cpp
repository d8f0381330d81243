/*
 * Runs an enemy through repeated lives on one scene object. Spawn resets health, flags and path
 * before it activates the object; damage drains health until Die, which stops the agent, tells the
 * listeners and starts the delayed unload. Animation events take a separate path: the name is
 * checked, the number becomes a type, and the table's callback runs. The counters are not reset by
 * Spawn, so they add up over lives.
 */
#include "platform/template/characters/base_enemy_behavior.h"

#include <string_view>

#include "platform/engine/scene_object.h"
#include "platform/engine/time.h"

namespace tmpl {

void BaseEnemyBehavior::OnCreate() {
    animationCallbacks.Clear();
    health_ = maxHealth;
}

void BaseEnemyBehavior::OnUpdate() {
    if (!isDead_) navigationAgent_.Advance(GetTransform(), engine::Time::DeltaTime());
}

void BaseEnemyBehavior::Spawn(const engine::Transform& at) {
    spawnTransform_ = at;
    GetTransform().position = at.position;
    GetTransform().rotation = at.rotation;
    health_ = maxHealth;
    isDead_ = false;
    playingSpawn_ = true;
    navigationAgent_.ResetPath();
    GetSceneObject().SetActive(true);
}

void BaseEnemyBehavior::TakeDamage(float damage) {
    if (isDead_) return;
    // Reaching exactly 0 is death: from 30 health, three blows of 10 kill.
    health_ -= damage;
    if (health_ <= 0.0f) Die();
}

void BaseEnemyBehavior::Die() {
    if (isDead_) return;
    isDead_ = true;
    health_ = 0.0f;
    navigationAgent_.ResetPath();
    // The dead flag is set before the handlers run, so a handler that calls Die or TakeDamage
    // returns at once and the notice is not raised twice.
    onDied_.Raise(*this);
    // A handler may already have unloaded it; a routine needs an active object.
    if (GetSceneObject().ActiveInHierarchy()) StartRoutine(UnloadAfterDeath(corpseDuration));
}

engine::Routine BaseEnemyBehavior::UnloadAfterDeath(float seconds) {
    co_await engine::WaitForSeconds(seconds);
    Unload();
}

void BaseEnemyBehavior::Unload() {
    ++unloads_;
    navigationAgent_.ResetPath();
    GetSceneObject().SetActive(false);
}

void BaseEnemyBehavior::WalkBackToSpawn() {
    // This value stays on the agent after the walk, so code that wants a gap must set it again
    // with its next order.
    navigationAgent_.stoppingDistance = 0.0f;
    navigationAgent_.SetDestination(spawnTransform_.position);
}

void BaseEnemyBehavior::HandleAnimationEvent(EnemyAnimationEventType type) {
    if (const auto* callback = animationCallbacks.Find(type)) {
        // Copy: the callback may change the table.
        const auto call = *callback;
        call();
    }
}

void BaseEnemyBehavior::OnAnimationEvent(const AnimationEvent& event) {
    if (event.functionName != std::string_view(AnimationEventFunction)) return;
    // The number is not range-checked; one without a table entry finds no callback and does
    // nothing.
    HandleAnimationEvent(static_cast<EnemyAnimationEventType>(event.intParameter));
}

void BaseEnemyBehavior::OnSpawnAnimationEnded() { playingSpawn_ = false; }

void BaseEnemyBehavior::OnHitEnded() { ++hitEnds_; }

void BaseEnemyBehavior::PlaySpawnParticle() { ++spawnParticlePlays_; }

void BaseEnemyBehavior::SpawnDropsOnDeath() { ++dropSpawns_; }

void BaseEnemyBehavior::PlayDeathParticle() { ++deathParticlePlays_; }

}  // namespace tmpl
