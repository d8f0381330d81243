#pragma once
// What drives a skeleton from its rise to its fall: the clips' animation events on its
// animator, and a state machine that chases a player who comes near and otherwise walks home.

#include "gameplay/skeleton_enemy_behavior.h"
#include "platform/engine/component.h"
#include "platform/engine/connection.h"
#include "platform/engine/object.h"
#include "platform/template/animation/animator.h"
#include "platform/template/characters/state_machine.h"

namespace gamesim {

// On the enemy's template object next to the skeleton, so the catalogue's pool reuses the two
// together.
class SceneSkeletonBrain : public engine::Component {
public:
    enum class State { Idle, Chasing };

    static constexpr float kRiseSeconds = 1.0f;   // the spawn clip, up to its end event
    static constexpr float kChaseRadius = 8.0f;   // the player nearer than this is chased
    static constexpr float kBlowSeconds = 1.5f;   // one attack clip, whose Hit event lands the blow
    static constexpr float kStandOff = 0.8f;      // how close it walks up to the player

    State CurrentState() const;
    int Blows() const { return blows; }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    void Raise(tmpl::EnemyAnimationEventType type);
    void OnDied(tmpl::BaseEnemyBehavior& skeleton);

    engine::Ref<SkeletonEnemyBehavior> skeleton;
    engine::Ref<tmpl::Animator> animator;
    tmpl::StateMachine<State> machine;
    double risingSince = 0.0;
    bool risen = false;
    bool riseParticlePlayed = false;
    double nextBlowAt = 0.0;
    int blows = 0;
    engine::Connection died;  // to the skeleton; ends with the brain
};

}  // namespace gamesim
