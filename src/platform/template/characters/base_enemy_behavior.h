#pragma once
// The base of every enemy: health and death, the spawn transform, the navigation agent, and
// the route from animation events to the enemy's animation-callback table. A concrete enemy
// fills the table in its creation step, after this base's.
//
// Enemies come from the enemy catalogue's pool: a dead enemy stays for `corpseDuration` game
// seconds, then unloads itself (its object goes inactive) and may be spawned again.

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/math.h"
#include "platform/engine/routine.h"
#include "platform/engine/transform.h"
#include "platform/template/animation/animation_event.h"
#include "platform/template/characters/animation_callback_table.h"
#include "platform/template/characters/enemy_animation_event_type.h"
#include "platform/template/characters/navigation_agent.h"

namespace tmpl {

class BaseEnemyBehavior : public engine::Component, public AnimationEventReceiver {
public:
    // The function name the enemy's clips give their events; the int parameter is the type.
    static constexpr const char* AnimationEventFunction = "OnEnemyAnimationEvent";

    float maxHealth = 30.0f;
    float corpseDuration = 2.0f;

    engine::Vector3 GetPosition() const { return GetTransform().position; }
    void SetPosition(engine::Vector3 position) { GetTransform().position = position; }
    engine::Quaternion GetRotation() const { return GetTransform().rotation; }
    void SetRotation(engine::Quaternion rotation) { GetTransform().rotation = rotation; }

    // Places the enemy at `at` (position and rotation), at full health, and makes it live.
    void Spawn(const engine::Transform& at);
    void TakeDamage(float damage);
    // Raises the death notice once; later calls do nothing.
    void Die();
    // Removes the enemy from the scene: its object goes inactive, back into the pool.
    void Unload();

    bool IsDead() const { return isDead_; }
    float Health() const { return health_; }
    // Raised once per life, with this enemy, when it dies.
    engine::Event<BaseEnemyBehavior&>& OnDied() { return onDied_; }

    // Where and how the enemy was last spawned.
    const engine::Transform& SpawnTransform() const { return spawnTransform_; }
    NavigationAgent& GetNavigationAgent() { return navigationAgent_; }
    // Orders the agent back to the spawn position with a stopping distance of 0.
    void WalkBackToSpawn();

    // Runs the table's callback for `type`; a type with no entry does nothing.
    void HandleAnimationEvent(EnemyAnimationEventType type);
    const AnimationCallbackTable& AnimationCallbacks() const { return animationCallbacks; }

    // What the base steps did, as plain counts.
    int SpawnParticlePlays() const { return spawnParticlePlays_; }
    int DeathParticlePlays() const { return deathParticlePlays_; }
    int DropSpawns() const { return dropSpawns_; }
    bool IsPlayingSpawnAnimation() const { return playingSpawn_; }
    int HitEndCount() const { return hitEnds_; }
    int UnloadCount() const { return unloads_; }

protected:
    // The creation step: the animation-callback table starts empty.
    void OnCreate() override;
    void OnUpdate() override;

    // The steps a concrete enemy puts in its table.
    virtual void OnSpawnAnimationEnded();
    virtual void OnHitEnded();
    virtual void PlaySpawnParticle();
    virtual void SpawnDropsOnDeath();
    virtual void PlayDeathParticle();

    AnimationCallbackTable animationCallbacks;

private:
    void OnAnimationEvent(const AnimationEvent& event) override;
    engine::Routine UnloadAfterDeath(float seconds);

    engine::Transform spawnTransform_;
    NavigationAgent navigationAgent_;
    engine::Event<BaseEnemyBehavior&> onDied_;
    float health_ = 0.0f;
    bool isDead_ = false;
    bool playingSpawn_ = false;
    int hitEnds_ = 0;
    int spawnParticlePlays_ = 0;
    int deathParticlePlays_ = 0;
    int dropSpawns_ = 0;
    int unloads_ = 0;
};

}  // namespace tmpl
