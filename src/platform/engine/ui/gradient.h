#pragma once
// A colour gradient: colour keys and alpha keys along [0, 1], evaluated by linear blending.

#include <vector>

#include "platform/engine/ui/color.h"

namespace engine {

struct GradientColorKey {
    Color color;
    float time = 0.0f;
};

struct GradientAlphaKey {
    float alpha = 1.0f;
    float time = 0.0f;
};

class Gradient {
public:
    std::vector<GradientColorKey> colorKeys;  // in key order (by time)
    std::vector<GradientAlphaKey> alphaKeys;  // in key order (by time)

    // Colour and alpha interpolated separately; before the first key the first key holds,
    // after the last the last. No keys give white, opaque.
    Color Evaluate(float time) const;
};

}  // namespace engine
