#include "platform/template/characters/helper_behavior.h"

#include "platform/engine/time.h"
#include "platform/template/world/hittable_behavior.h"

namespace tmpl {

HelperBehavior::HelperBehavior() : stateMachine_(*this) {}

HelperBehavior::~HelperBehavior() = default;

void HelperBehavior::LinkTask(std::shared_ptr<HelperTask> task) {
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

void HelperBehavior::SnapToHittable(const engine::Ref<HittableBehavior>& target) {
    if (!target) return;
    ++snaps_;
    const engine::Vector3 from = GetPosition(), to = target->GetPosition();
    if (!lastSnap_.known || !engine::SameBits(from, lastSnap_.from) || !engine::SameBits(to, lastSnap_.to)) {
        engine::Vector3 toTarget = to - from;
        toTarget.y = 0.0f;
        const engine::Vector3 dir = engine::Normalized(toTarget);
        lastSnap_.turns = dir != engine::Vector3(0.0f);
        if (lastSnap_.turns) lastSnap_.facing = engine::LookRotation(dir);
        lastSnap_.from = from;
        lastSnap_.to = to;
        lastSnap_.known = true;
    }
    if (lastSnap_.turns) SetRotation(lastSnap_.facing);
}

void HelperBehavior::OnCreate() { stateMachine_.Start(); }

void HelperBehavior::OnUpdate() {
    navigationMover_.Advance(GetTransform(), engine::Time::DeltaTime());
    stateMachine_.Update();
}

}  // namespace tmpl
