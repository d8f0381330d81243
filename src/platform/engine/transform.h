#pragma once
// Where a scene object is: position and rotation in world space, scale in local space.
// Objects keep their own values; the parent link is for activation and destruction only.

#include "platform/engine/math.h"

namespace engine {

struct Transform {
    Vector3 position{0.0f};
    Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 localScale{1.0f};

    Vector3 Forward() const { return rotation * Vector3(0.0f, 0.0f, 1.0f); }
    Vector3 Right() const { return rotation * Vector3(1.0f, 0.0f, 0.0f); }
    Vector3 Up() const { return rotation * Vector3(0.0f, 1.0f, 0.0f); }
};

}  // namespace engine
