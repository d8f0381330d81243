/*
 * Finds an object's animation event listener, links it to the caller and then has it resolve the
 * method names.
 */
#include "platform/template/animation/animator_event_listener_base.h"

#include <vector>

namespace tmpl {

bool AnimatorEventListenerBase::LinkOn(engine::SceneObject& object, Reflectable& self,
                                       std::initializer_list<std::string> methods) {
    auto* listener = object.GetComponentInChildren<AnimatorEventListenerBase>(true);
    if (!listener) return false;
    listener->Initialise(self);
    const std::vector<std::string> names(methods);
    // The span views a local vector, so a listener must copy any names it keeps.
    listener->CacheMethods(names);
    return true;
}

}  // namespace tmpl
