/*
 * Evaluates a gradient one channel at a time: Evaluate hands Blend a key list and a getter for the
 * channel, and Blend scans for the first key at or after the time.
 */
#include "platform/engine/ui/gradient.h"

#include <cstddef>

namespace engine {

namespace {
template <class Key, class Value, class Get>
Value Blend(const std::vector<Key>& keys, float time, Value fallback, Get get) {
    if (keys.empty()) return fallback;
    if (time <= keys.front().time) return get(keys.front());
    for (std::size_t i = 1; i < keys.size(); ++i) {
        // Earlier keys failed this test, so time lies after key i - 1: between keys at 0.2 and
        // 0.6, time 0.3 gives t = 0.25. Two keys at the same time make a hard step.
        if (time <= keys[i].time) {
            const float span = keys[i].time - keys[i - 1].time;
            const float t = span > 0.0f ? (time - keys[i - 1].time) / span : 1.0f;
            return get(keys[i - 1]) + (get(keys[i]) - get(keys[i - 1])) * t;
        }
    }
    return get(keys.back());
}
}  // namespace

Color Gradient::Evaluate(float time) const {
    const float r = Blend(colorKeys, time, 1.0f, [](const GradientColorKey& k) { return k.color.r; });
    const float g = Blend(colorKeys, time, 1.0f, [](const GradientColorKey& k) { return k.color.g; });
    const float b = Blend(colorKeys, time, 1.0f, [](const GradientColorKey& k) { return k.color.b; });
    const float a = Blend(alphaKeys, time, 1.0f, [](const GradientAlphaKey& k) { return k.alpha; });
    return Color{r, g, b, a};
}

}  // namespace engine
