#pragma once
// The events an enemy's animation clips raise, with the numbers the clips carry.

namespace tmpl {

enum class EnemyAnimationEventType : int {
    SpawnEnded = 0,
    Hit = 1,
    HitEnded = 2,
    PlaySpawnParticle = 3,
    DropResourcesOnDeath = 4,
    PlayDeathParticle = 5,
};

}  // namespace tmpl
