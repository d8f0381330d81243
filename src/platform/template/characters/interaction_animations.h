#pragma once
// A character's working animations (fishing, building, gathering) at a hittable target: which
// one plays and where. Plain state; the character's animator would read it.

#include "platform/engine/object.h"

namespace tmpl {

class HittableBehavior;

enum class InteractionAnimationType { None, Gathering, Building, Fishing };

class InteractionAnimations {
public:
    void Activate(InteractionAnimationType type, engine::Ref<HittableBehavior> target) {
        type_ = type;
        target_ = std::move(target);
        ++activations_;
    }
    void Disable() {
        type_ = InteractionAnimationType::None;
        target_ = {};
        ++disables_;
    }

    bool IsPlaying() const { return type_ != InteractionAnimationType::None; }
    InteractionAnimationType ActiveType() const { return type_; }
    const engine::Ref<HittableBehavior>& Target() const { return target_; }
    int ActivationCount() const { return activations_; }
    int DisableCount() const { return disables_; }

private:
    InteractionAnimationType type_ = InteractionAnimationType::None;
    engine::Ref<HittableBehavior> target_;
    int activations_ = 0;
    int disables_ = 0;
};

}  // namespace tmpl
