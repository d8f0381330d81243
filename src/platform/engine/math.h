#pragma once
// Vectors and rotations, with the two rules the game relies on. Inline: enemies, helpers and
// canvases call them every frame.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Quaternion = glm::quat;

inline constexpr float kNormaliseEpsilon = 0.00001f;

// A direction is normalised only when its length is above 0.00001; shorter ones become zero.
inline Vector3 Normalized(const Vector3& v) {
    const float length = glm::length(v);
    return length > kNormaliseEpsilon ? v / length : Vector3(0.0f);
}
inline Vector2 Normalized(const Vector2& v) {
    const float length = glm::length(v);
    return length > kNormaliseEpsilon ? v / length : Vector2(0.0f);
}

inline float Distance(const Vector3& a, const Vector3& b) { return glm::length(a - b); }
// The square Distance takes the root of, to the last bit.
inline float SquaredDistance(const Vector3& a, const Vector3& b) {
    const Vector3 d = a - b;
    return glm::dot(d, d);
}
// The least squared length whose square root reaches `limit`: Distance(a, b) < limit holds
// exactly when the squared length of a - b is below it (a float's square root is correctly
// rounded and never falls as its argument grows), so the test needs no root each time.
inline float SquaredDistanceBound(float limit) {
    if (std::isnan(limit)) return limit;  // nothing is nearer than no limit
    if (limit <= 0.0f) return 0.0f;
    float bound = limit * limit;  // near it, a few steps of one unit in the last place away
    if (std::isinf(bound)) bound = std::numeric_limits<float>::max();
    while (bound > 0.0f && std::sqrt(std::nextafter(bound, 0.0f)) >= limit) bound = std::nextafter(bound, 0.0f);
    while (std::sqrt(bound) < limit && !std::isinf(bound)) bound = std::nextafter(bound, std::numeric_limits<float>::infinity());
    return bound;
}
// Distance(a, b) < limit, through the limit's SquaredDistanceBound: the same answer.
inline bool NearerThan(const Vector3& a, const Vector3& b, float squaredBound) {
    return SquaredDistance(a, b) < squaredBound;
}

// The least squared length whose square root passes `limit`: Distance(a, b) > limit holds
// exactly when the squared length of a - b reaches it (a distance passes the limit when it
// reaches the next float above it).
inline float SquaredDistanceBoundAbove(float limit) {
    return SquaredDistanceBound(std::nextafter(limit, std::numeric_limits<float>::infinity()));
}
// Distance(a, b) > limit, through the limit's SquaredDistanceBoundAbove: the same answer, a NaN
// distance's included (neither holds).
inline bool FartherThan(const Vector3& a, const Vector3& b, float squaredBoundAbove) {
    return SquaredDistance(a, b) >= squaredBoundAbove;
}

inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }  // clamped factor

// Spherical interpolation with the factor clamped to [0, 1] and the result normalised.
inline Quaternion Slerp(const Quaternion& from, const Quaternion& to, float t) {
    return glm::normalize(glm::slerp(from, to, Clamp01(t)));
}

// A rotation that looks along `forward` with `up` as the up direction; identity for a zero forward.
inline Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3(0.0f, 1.0f, 0.0f)) {
    const Vector3 f = Normalized(forward);
    if (f == Vector3(0.0f)) return Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
    // glm's look-at convention faces -Z; ours faces +Z.
    return glm::quatLookAtLH(f, up);
}

// True when two values hold the same bits. A result of the math above kept from an earlier
// frame is used again only for inputs the same to the last bit, a zero's sign included, so it
// is the very value the math would give.
template <class T>
inline bool SameBits(const T& a, const T& b) {
    static_assert(std::is_trivially_copyable_v<T>);
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace engine
