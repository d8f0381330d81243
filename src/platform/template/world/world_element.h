#pragma once
// The protocol by which a world initialises, loads and unloads the objects it holds.

#include "platform/engine/object.h"

namespace tmpl {

class WorldBehavior;

class WorldElement {
public:
    virtual ~WorldElement() = default;

    // Elements are initialised in increasing order (equal orders: scene order).
    virtual int InitialisationOrder() const = 0;
    virtual engine::Ref<WorldBehavior> LinkedWorldBehavior() const = 0;
    virtual void SetLinkedWorldBehavior(engine::Ref<WorldBehavior> world) = 0;

    virtual void OnWorldLoaded() = 0;
    virtual void OnWorldUnloaded() = 0;
};

}  // namespace tmpl
