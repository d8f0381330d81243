/*
 * Wraps glm's vector and rotation maths with fixed handling of tiny lengths and out-of-range
 * factors. Both interpolations pass their factor through Clamp01, and LookRotation relies on
 * Normalized to flag a direction too short to use.
 */
#include "platform/engine/math.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float kNormaliseEpsilon = 0.00001f;
}

Vector3 Normalized(const Vector3& v) {
    const float length = glm::length(v);
    return length > kNormaliseEpsilon ? v / length : Vector3(0.0f);
}

Vector2 Normalized(const Vector2& v) {
    const float length = glm::length(v);
    return length > kNormaliseEpsilon ? v / length : Vector2(0.0f);
}

float Distance(const Vector3& a, const Vector3& b) { return glm::length(a - b); }

Quaternion Slerp(const Quaternion& from, const Quaternion& to, float t) {
    return glm::normalize(glm::slerp(from, to, Clamp01(t)));
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
    const Vector3 f = Normalized(forward);
    // The exact comparison is enough because Normalized returns an exact zero for any length up to
    // the epsilon.
    if (f == Vector3(0.0f)) return Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
    // glm's look-at convention faces -Z; ours faces +Z.
    return glm::quatLookAtLH(f, up);
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Lerp(2, 6, 1.5) clamps the factor to 1 and gives 6.
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }

}  // namespace engine
