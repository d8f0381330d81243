#pragma once
// Plays animation state on an object. There are no clips here: the host (a test, the
// simulator) raises the clips' events, and triggers are recorded as plain state.

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/template/animation/animation_event.h"

namespace tmpl {

class Animator : public engine::Component {
public:
    // Hands the event to every receiver on this object, in component order, as a playing
    // clip does. Nothing happens while the animator is inactive or disabled.
    void RaiseEvent(const AnimationEvent& event);

    void SetTrigger(const std::string& name) { triggers.push_back(name); }
    std::vector<std::string> triggers;  // every trigger set, oldest first
};

}  // namespace tmpl
