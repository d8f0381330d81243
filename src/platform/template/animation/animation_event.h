#pragma once
// An event placed on an animation clip, and what receives it. The animator hands each event
// to the receivers among the components of its own object.

#include <string>

namespace tmpl {

struct AnimationEvent {
    std::string functionName;     // which receiver method the clip names
    std::string stringParameter;
    int intParameter = 0;
    float floatParameter = 0.0f;
};

class AnimationEventReceiver {
public:
    virtual ~AnimationEventReceiver() = default;
    // Main thread, during the animation update. Ignore events of other function names.
    virtual void OnAnimationEvent(const AnimationEvent& event) = 0;
};

}  // namespace tmpl
