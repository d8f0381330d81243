#include "gameplay/skeleton_idle_state.h"

#include "platform/engine/math.h"
#include "platform/engine/time.h"

namespace {
// The walk order is given again once every ten frames, not every frame.
constexpr int kWalkOrderEveryFrames = 10;
// Farther than the home distance, tested on the squared distance.
const float kAwayFromHome = engine::SquaredDistanceBoundAbove(SkeletonIdleState::HomeDistance);
}  // namespace

SkeletonIdleState::SkeletonIdleState(SkeletonEnemyBehavior& skeleton) : StateBehavior(skeleton) {}

void SkeletonIdleState::OnUpdate() {
    SkeletonEnemyBehavior& skeleton = Target();
    const engine::Transform& home = skeleton.SpawnTransform();
    if (engine::FartherThan(skeleton.GetPosition(), home.position, kAwayFromHome)) {
        if (engine::Time::FrameCount() % kWalkOrderEveryFrames == 1) skeleton.WalkBackToSpawn();
        return;
    }
    const Turn turn{skeleton.GetRotation(), home.rotation, engine::Time::DeltaTime() * TurnSpeed};
    skeleton.SetRotation(turns_.Get(turn, [](const Turn& t) { return engine::Slerp(t.from, t.to, t.t); }));
}
