#include "gamesim/world/scene_skeleton_brain.h"

#include <memory>

#include "gameplay/skeleton_idle_state.h"
#include "platform/engine/log.h"
#include "platform/engine/math.h"
#include "platform/engine/time.h"
#include "platform/template/characters/player_behavior.h"

namespace gamesim {

using tmpl::EnemyAnimationEventType;

namespace {

using DiedHandler = engine::Event<tmpl::BaseEnemyBehavior&>::Handler;

// The two distances the brain tests the player's against, as bounds on the squared distance.
const float kChaseBound = engine::SquaredDistanceBound(SceneSkeletonBrain::kChaseRadius);
const float kBlowBound = engine::SquaredDistanceBound(SkeletonEnemyBehavior::HitDistance + 0.5f);

// Walks up to the player; the order is given again every ten frames, as the idle state does.
class ChaseState : public tmpl::StateBehavior<SkeletonEnemyBehavior> {
public:
    using StateBehavior::StateBehavior;

    void OnStart() override { Order(); }
    void OnUpdate() override {
        if (engine::Time::FrameCount() % 10 == 1) Order();
    }
    void OnEnd() override { Target().GetNavigationAgent().ResetPath(); }

private:
    void Order() {
        const auto& player = tmpl::PlayerBehavior::Current();
        if (!player) return;
        auto& agent = Target().GetNavigationAgent();
        agent.stoppingDistance = SceneSkeletonBrain::kStandOff;
        agent.SetDestination(player->GetPosition());
    }
};

}  // namespace

void SceneSkeletonBrain::OnCreate() {
    skeleton = engine::Ref<SkeletonEnemyBehavior>(GetSceneObject().GetComponent<SkeletonEnemyBehavior>());
    animator = engine::Ref<tmpl::Animator>(GetSceneObject().GetComponent<tmpl::Animator>());
    if (!skeleton || !animator) {
        engine::Log::Error("SceneSkeletonBrain needs a skeleton and an animator on its object; it does nothing", this);
        return;
    }
    machine.AddState(State::Idle, std::make_unique<SkeletonIdleState>(*skeleton.Get()));
    machine.AddState(State::Chasing, std::make_unique<ChaseState>(*skeleton.Get()));
    died = skeleton->OnDied().Connect(DiedHandler::Bind<&SceneSkeletonBrain::OnDied>(this));
}

void SceneSkeletonBrain::OnDestroy() { died.Disconnect(); }

// The catalogue activates a pooled skeleton just before it spawns it: a new life begins.
void SceneSkeletonBrain::OnEnable() {
    risingSince = engine::Time::GameTime();
    risen = false;
    riseParticlePlayed = false;
    machine.SetState(State::Idle);
}

SceneSkeletonBrain::State SceneSkeletonBrain::CurrentState() const { return machine.CurrentKey().value_or(State::Idle); }

void SceneSkeletonBrain::Raise(EnemyAnimationEventType type) {
    if (animator) animator->RaiseEvent({tmpl::BaseEnemyBehavior::AnimationEventFunction, "", static_cast<int>(type)});
}

void SceneSkeletonBrain::OnUpdate() {
    // The skeleton and the player are tested once: neither can go away during a frame
    // (destruction waits for its end).
    const SkeletonEnemyBehavior* body = skeleton.Get();
    if (!body || body->IsDead()) return;
    const double now = engine::Time::GameTime();
    if (!risen) {
        if (!riseParticlePlayed) {
            riseParticlePlayed = true;
            Raise(EnemyAnimationEventType::PlaySpawnParticle);
        }
        if (now - risingSince + 1e-6 < kRiseSeconds) return;
        risen = true;
        Raise(EnemyAnimationEventType::SpawnEnded);
        nextBlowAt = now + kBlowSeconds;
    }

    const tmpl::PlayerBehavior* player = tmpl::PlayerBehavior::Current().Get();
    const float squared = player ? engine::SquaredDistance(body->GetPosition(), player->GetPosition()) : 0.0f;
    const State wanted = player && !player->IsDead() && squared < kChaseBound ? State::Chasing : State::Idle;
    if (machine.CurrentKey() != wanted) machine.SetState(wanted);
    machine.Update();

    // The attack clip plays while the player is within reach; its Hit event lands the blow
    // only if the player is still that close (the skeleton's own rule).
    if (wanted == State::Chasing && squared < kBlowBound) {
        if (now + 1e-6 < nextBlowAt) return;
        nextBlowAt = now + kBlowSeconds;
        ++blows;
        Raise(EnemyAnimationEventType::Hit);
        Raise(EnemyAnimationEventType::HitEnded);
    } else {
        nextBlowAt = now + kBlowSeconds * 0.5f;
    }
}

void SceneSkeletonBrain::OnDied(tmpl::BaseEnemyBehavior& /*skeleton*/) {
    machine.SetState(State::Idle);
    Raise(EnemyAnimationEventType::PlayDeathParticle);
    Raise(EnemyAnimationEventType::DropResourcesOnDeath);
}

}  // namespace gamesim
