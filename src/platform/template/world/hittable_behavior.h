#pragma once
// Something in the world a character works on by hitting it: a fishing place, a construction
// point, a resource source.

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/template/characters/interaction_animations.h"

namespace tmpl {

class HittableBehavior : public engine::Component {
public:
    engine::Vector3 GetPosition() const { return GetTransform().position; }

    // Starts the character's working animation of this kind of target, at this target.
    void ActivateInteractionAnimation(InteractionAnimations& animations) {
        animations.Activate(InteractionType(), engine::Ref<HittableBehavior>(this));
    }

protected:
    virtual InteractionAnimationType InteractionType() const = 0;
};

}  // namespace tmpl
