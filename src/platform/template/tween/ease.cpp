/*
 * Maps a time fraction to an eased fraction, with one closed formula per curve and no state
 * between calls. Interpolate clamps the input and switches on the curve; the three bounce cases
 * share BounceOut and derive their shapes from it by mirroring and halving. Callers blend their
 * own start and end values with the result, which may leave [0, 1] for back and elastic curves.
 */
#include "platform/template/tween/ease.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tmpl {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBack = 1.70158f;
constexpr float kBackInOut = kBack * 1.525f;
// The elastic sines are fed 10t, so this factor makes one swing last 0.3 of the duration.
constexpr float kElastic = 2.0f * kPi / 3.0f;
// Here the sine is fed 20t, so one swing lasts 4.5 / 20 = 0.225 of the duration.
constexpr float kElasticInOut = 2.0f * kPi / 4.5f;

float BounceOut(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

}  // namespace

float Ease::Interpolate(Type type, float t) {
    // The clamp also keeps the square roots of the circular curves from going negative.
    t = std::clamp(t, 0.0f, 1.0f);
    switch (type) {
        case Type::Linear: return t;

        case Type::QuadIn: return t * t;
        case Type::QuadOut: return 1.0f - (1.0f - t) * (1.0f - t);
        // The first half is the In curve at double speed and half height, the second its mirror
        // image: t = 0.75 gives 1 - 0.25 / 2 = 0.875.
        case Type::QuadInOut: return t < 0.5f ? 2.0f * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 2.0f) / 2.0f;

        case Type::CubicIn: return t * t * t;
        case Type::CubicOut: return 1.0f - std::pow(1.0f - t, 3.0f);
        case Type::CubicInOut: return t < 0.5f ? 4.0f * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 3.0f) / 2.0f;

        case Type::QuartIn: return t * t * t * t;
        case Type::QuartOut: return 1.0f - std::pow(1.0f - t, 4.0f);
        case Type::QuartInOut: return t < 0.5f ? 8.0f * t * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 4.0f) / 2.0f;

        case Type::QuintIn: return t * t * t * t * t;
        case Type::QuintOut: return 1.0f - std::pow(1.0f - t, 5.0f);
        case Type::QuintInOut:
            return t < 0.5f ? 16.0f * t * t * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 5.0f) / 2.0f;

        case Type::SineIn: return 1.0f - std::cos(t * kPi / 2.0f);
        case Type::SineOut: return std::sin(t * kPi / 2.0f);
        case Type::SineInOut: return -(std::cos(kPi * t) - 1.0f) / 2.0f;

        case Type::CircIn: return 1.0f - std::sqrt(1.0f - t * t);
        case Type::CircOut: return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
        case Type::CircInOut:
            return t < 0.5f ? (1.0f - std::sqrt(1.0f - 4.0f * t * t)) / 2.0f
                            : (std::sqrt(1.0f - std::pow(-2.0f * t + 2.0f, 2.0f)) + 1.0f) / 2.0f;

        // The power alone would give about 0.001 at 0, so the end point is returned exactly.
        case Type::ExpoIn: return t == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * t - 10.0f);
        case Type::ExpoOut: return t == 1.0f ? 1.0f : 1.0f - std::pow(2.0f, -10.0f * t);
        case Type::ExpoInOut:
            if (t == 0.0f || t == 1.0f) return t;
            return t < 0.5f ? std::pow(2.0f, 20.0f * t - 10.0f) / 2.0f : (2.0f - std::pow(2.0f, -20.0f * t + 10.0f)) / 2.0f;

        case Type::ElasticIn:
            if (t == 0.0f || t == 1.0f) return t;
            return -std::pow(2.0f, 10.0f * t - 10.0f) * std::sin((t * 10.0f - 10.75f) * kElastic);
        case Type::ElasticOut:
            if (t == 0.0f || t == 1.0f) return t;
            return std::pow(2.0f, -10.0f * t) * std::sin((t * 10.0f - 0.75f) * kElastic) + 1.0f;
        case Type::ElasticInOut:
            if (t == 0.0f || t == 1.0f) return t;
            return t < 0.5f ? -(std::pow(2.0f, 20.0f * t - 10.0f) * std::sin((20.0f * t - 11.125f) * kElasticInOut)) / 2.0f
                            : (std::pow(2.0f, -20.0f * t + 10.0f) * std::sin((20.0f * t - 11.125f) * kElasticInOut)) / 2.0f + 1.0f;

        // The two factors differ by 1, so the curve ends at 1; at t = 0.5 it is about -0.088,
        // below the start.
        case Type::BackIn: return (kBack + 1.0f) * t * t * t - kBack * t * t;
        case Type::BackOut: {
            const float u = t - 1.0f;
            return 1.0f + (kBack + 1.0f) * u * u * u + kBack * u * u;
        }
        case Type::BackInOut:
            return t < 0.5f ? (std::pow(2.0f * t, 2.0f) * ((kBackInOut + 1.0f) * 2.0f * t - kBackInOut)) / 2.0f
                            : (std::pow(2.0f * t - 2.0f, 2.0f) * ((kBackInOut + 1.0f) * (t * 2.0f - 2.0f) + kBackInOut) + 2.0f) / 2.0f;

        // The same bounce turned round in both time and value.
        case Type::BounceIn: return 1.0f - BounceOut(1.0f - t);
        case Type::BounceOut: return BounceOut(t);
        case Type::BounceInOut:
            return t < 0.5f ? (1.0f - BounceOut(1.0f - 2.0f * t)) / 2.0f : (1.0f + BounceOut(2.0f * t - 1.0f)) / 2.0f;
    }
    // An unknown number from data: move linearly rather than not at all.
    return t;
}

}  // namespace tmpl
