#pragma once
// What the template knows of the game's animator event listener: a component that turns
// animation events into calls of named methods on an object it is linked to. Template
// objects (the chest) link themselves through this, without knowing the game's class.

#include <initializer_list>
#include <span>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/scene_object.h"
#include "platform/template/animation/method_table.h"

namespace tmpl {

class AnimatorEventListenerBase : public engine::Component {
public:
    // Links the listener to `linkedClass`; linking again keeps what was cached.
    virtual void Initialise(Reflectable& linkedClass) = 0;
    // Resolves names ahead of the first event.
    virtual void CacheMethods(std::span<const std::string> methods) = 0;

    // Links the first listener on `object` or its children (inactive ones too) to `self` and
    // pre-caches `methods`. False when the object has no listener.
    static bool LinkOn(engine::SceneObject& object, Reflectable& self, std::initializer_list<std::string> methods);
};

}  // namespace tmpl
