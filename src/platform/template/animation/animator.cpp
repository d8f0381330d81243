#include "platform/template/animation/animator.h"

#include "platform/engine/object.h"
#include "platform/engine/scene_object.h"

namespace tmpl {

void Animator::RaiseEvent(const AnimationEvent& event) {
    if (!IsActiveAndEnabled()) return;
    // A receiver may add or remove components; deliver to those present now that still live.
    std::vector<engine::Ref<engine::Component>> targets;
    for (auto* receiver : GetSceneObject().GetComponents<AnimationEventReceiver>()) {
        if (auto* component = dynamic_cast<engine::Component*>(receiver)) targets.emplace_back(component);
    }
    for (const auto& target : targets) {
        if (!target || !target->IsActiveAndEnabled()) continue;
        if (auto* receiver = dynamic_cast<AnimationEventReceiver*>(target.Get())) receiver->OnAnimationEvent(event);
    }
}

}  // namespace tmpl
