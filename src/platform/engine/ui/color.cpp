/*
 * Converts float colours to bytes and blends them channel by channel, clamping the input first.
 */
#include "platform/engine/ui/color.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Clamping keeps the cast in range: 1.2 gives 255, and 0.5 rounds from 127.5 to 128.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
float Mix(float a, float b, float t) { return a + (b - a) * t; }
}  // namespace

Color32 Color::ToColor32() const { return Color32{ToByte(r), ToByte(g), ToByte(b), ToByte(a)}; }

Color Color::Lerp(const Color& a, const Color& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return Color{Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t), Mix(a.a, b.a, t)};
}

}  // namespace engine
