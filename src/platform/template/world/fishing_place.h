#pragma once
// A spot of water where helpers fish while there is fish to catch.

#include "platform/template/world/hittable_behavior.h"

namespace tmpl {

class FishingPlace : public HittableBehavior {
public:
    float health = 100.0f;  // above 0 while there is fish left

protected:
    InteractionAnimationType InteractionType() const override { return InteractionAnimationType::Fishing; }
};

}  // namespace tmpl
