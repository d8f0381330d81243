#pragma once
// An axis-aligned box in an object's local space. The engine layer has no physics; this holds
// what the game reads of a box collider.

#include "platform/engine/math.h"

namespace tmpl {

struct BoxCollider {
    engine::Vector3 center{0.0f};
    engine::Vector3 size{1.0f};  // unscaled local size
};

}  // namespace tmpl
