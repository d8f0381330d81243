#pragma once
// The skeleton's state while it is not attacking: it walks back to its spawn point and, once
// home, turns to the spawn point's facing.

#include "gameplay/skeleton_enemy_behavior.h"
#include "platform/engine/kept_results.h"
#include "platform/engine/math.h"
#include "platform/template/characters/state_behavior.h"

class SkeletonIdleState : public tmpl::StateBehavior<SkeletonEnemyBehavior> {
public:
    // Nearer than this to the spawn position counts as home.
    static constexpr float HomeDistance = 0.2f;
    // How fast it turns to the spawn facing, per second of frame time.
    static constexpr float TurnSpeed = 5.0f;

    explicit SkeletonIdleState(SkeletonEnemyBehavior& skeleton);

    void OnUpdate() override;

private:
    struct Turn {
        engine::Quaternion from, to;
        float t;
    };
    // A skeleton at home turns to a facing that comes to rest on one value, or on two taken in
    // turn: the last two turns' results cover both.
    engine::KeptResults<Turn, engine::Quaternion, 2> turns_;
};
