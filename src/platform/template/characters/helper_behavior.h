#pragma once
// A helper character: a worker that takes tasks (fishing, building) and does them through its
// state machine, walking with its navigation mover. Each frame it moves, then runs its state.

#include <memory>

#include "platform/engine/component.h"
#include "platform/engine/kept_results.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/template/characters/helper_state_machine.h"
#include "platform/template/characters/helper_task.h"
#include "platform/template/characters/interaction_animations.h"
#include "platform/template/characters/navigation_mover.h"

namespace tmpl {

class HittableBehavior;

class HelperBehavior : public engine::Component {
public:
    HelperBehavior();
    ~HelperBehavior() override;

    engine::Vector3 GetPosition() const { return GetTransform().position; }
    void SetPosition(engine::Vector3 position) { GetTransform().position = position; }
    engine::Quaternion GetRotation() const { return GetTransform().rotation; }
    void SetRotation(engine::Quaternion rotation) { GetTransform().rotation = rotation; }

    // The task the helper holds, or none.
    const std::shared_ptr<HelperTask>& ActiveTask() const { return activeTask_; }
    // Takes `task`: it is this helper's until UnlinkTask.
    void LinkTask(std::shared_ptr<HelperTask> task);
    // Releases the helper's hold on its task, which becomes free for others (if still active).
    void UnlinkTask();
    int UnlinkCount() const { return unlinks_; }

    // The hittable target the helper is working on.
    engine::Ref<HittableBehavior> targetHittable;

    InteractionAnimations& GetInteractionAnimations() { return interactionAnimations_; }
    NavigationMover& GetNavigationMover() { return navigationMover_; }
    HelperStateMachine& GetStateMachine() { return stateMachine_; }

    // Holds the helper in working position at `target`: facing it across the ground. A target
    // that no longer exists (null) is skipped; the caller reads it from its reference once a frame.
    void SnapToHittable(const HittableBehavior* target) { SnapTo(target); }
    int SnapCount() const { return snaps_; }

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    void SnapTo(const HittableBehavior* target);

    NavigationMover navigationMover_;  // before the machine: its states take it at construction
    InteractionAnimations interactionAnimations_;
    HelperStateMachine stateMachine_;
    std::shared_ptr<HelperTask> activeTask_;
    int unlinks_ = 0;
    int snaps_ = 0;
    // The facing the last snap's two positions gave: a helper at work and its target stand
    // still, so frame after frame asks for the same facing again.
    struct SnapPositions {
        engine::Vector3 from, to;
    };
    struct Facing {
        engine::Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
        bool turns = false;  // false: the two stand at one place, and the helper keeps its facing
    };
    engine::KeptResults<SnapPositions, Facing> facings_;
};

}  // namespace tmpl
