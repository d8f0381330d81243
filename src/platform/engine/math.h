#pragma once
// Vectors and rotations, with the two rules the game relies on.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Quaternion = glm::quat;

// A direction is normalised only when its length is above 0.00001; shorter ones become zero.
Vector3 Normalized(const Vector3& v);
Vector2 Normalized(const Vector2& v);

float Distance(const Vector3& a, const Vector3& b);

// Spherical interpolation with the factor clamped to [0, 1] and the result normalised.
Quaternion Slerp(const Quaternion& from, const Quaternion& to, float t);
// A rotation that looks along `forward` with `up` as the up direction; identity for a zero forward.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3(0.0f, 1.0f, 0.0f));

float Clamp01(float v);
float Lerp(float a, float b, float t);  // clamped factor

}  // namespace engine
