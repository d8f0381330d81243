#pragma once
// Colours: Color has float channels in [0, 1]; Color32 has byte channels, as textures store them.

#include <cstdint>

namespace engine {

struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    friend bool operator==(const Color32&, const Color32&) = default;
};

struct Color {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
    friend bool operator==(const Color&, const Color&) = default;
    Color32 ToColor32() const;
    static Color Lerp(const Color& a, const Color& b, float t);
};

}  // namespace engine
