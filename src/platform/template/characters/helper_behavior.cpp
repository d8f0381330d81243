/*
 * Keeps a helper's task link, facing and per-frame work in step: movement comes first in each
 * update, so arrival handlers have run and the position is new when the state updates.
 */
#include "platform/template/characters/helper_behavior.h"

#include "platform/engine/time.h"
#include "platform/template/world/hittable_behavior.h"

namespace tmpl {

HelperBehavior::HelperBehavior() : stateMachine_(*this) {}

HelperBehavior::~HelperBehavior() = default;

void HelperBehavior::LinkTask(std::shared_ptr<HelperTask> task) {
    // The old task is freed before the new one is taken, so it stops naming this helper; linking
    // the same task again skips this.
    if (activeTask_ && activeTask_ != task) activeTask_->linkedHelper = {};
    activeTask_ = std::move(task);
    if (activeTask_) activeTask_->linkedHelper = engine::Ref<HelperBehavior>(this);
}

void HelperBehavior::UnlinkTask() {
    ++unlinks_;
    if (!activeTask_) return;
    activeTask_->linkedHelper = {};
    activeTask_.reset();
}

void HelperBehavior::SnapTo(const HittableBehavior* target) {
    if (!target) return;
    ++snaps_;
    const Facing& facing = facings_.Get({GetPosition(), target->GetPosition()}, [](const SnapPositions& at) {
        engine::Vector3 toTarget = at.to - at.from;
        // Dropping height keeps the turn level: from (0,0,0) to (3,5,4) flattens to (3,0,4),
        // direction (0.6,0,0.8).
        toTarget.y = 0.0f;
        const engine::Vector3 dir = engine::Normalized(toTarget);
        Facing found;
        found.turns = dir != engine::Vector3(0.0f);
        if (found.turns) found.rotation = engine::LookRotation(dir);
        return found;
    });
    if (facing.turns) SetRotation(facing.rotation);
}

void HelperBehavior::OnCreate() { stateMachine_.Start(); }

void HelperBehavior::OnUpdate() {
    navigationMover_.Advance(GetTransform(), engine::Time::DeltaTime());
    stateMachine_.Update();
}

}  // namespace tmpl
