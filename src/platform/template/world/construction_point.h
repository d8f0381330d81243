#pragma once
// A building site: helpers walk to the edge of its footprint and work on it until it is built.

#include "platform/template/world/box_collider.h"
#include "platform/template/world/hittable_behavior.h"

namespace tmpl {

class ConstructionPoint : public HittableBehavior {
public:
    BoxCollider boxCollider;  // its x and z give the footprint
    bool isBuilt = false;

    bool IsBuilt() const { return isBuilt; }

protected:
    InteractionAnimationType InteractionType() const override { return InteractionAnimationType::Building; }
};

}  // namespace tmpl
