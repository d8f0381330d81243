#pragma once
// A trigger volume: tells its owner when an object enters or leaves it. The host (physics in
// a real engine, the simulator or a test here) reports overlaps through Enter and Exit; the
// other object's layer is its scene object's layer.

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/scene_object.h"

namespace engine {

class TriggerVolume : public Component {
public:
    Event<SceneObject&> onEnter;
    Event<SceneObject&> onExit;

    void Enter(SceneObject& other) {
        if (IsActiveAndEnabled()) onEnter.Raise(other);
    }
    void Exit(SceneObject& other) {
        if (IsActiveAndEnabled()) onExit.Raise(other);
    }
};

}  // namespace engine
