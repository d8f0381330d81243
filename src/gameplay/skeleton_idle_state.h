#pragma once
// The skeleton's state while it is not attacking: it walks back to its spawn point and, once
// home, turns to the spawn point's facing.

#include "gameplay/skeleton_enemy_behavior.h"
#include "platform/template/characters/state_behavior.h"

class SkeletonIdleState : public tmpl::StateBehavior<SkeletonEnemyBehavior> {
public:
    // Nearer than this to the spawn position counts as home.
    static constexpr float HomeDistance = 0.2f;
    // How fast it turns to the spawn facing, per second of frame time.
    static constexpr float TurnSpeed = 5.0f;

    explicit SkeletonIdleState(SkeletonEnemyBehavior& skeleton);

    void OnUpdate() override;
};
