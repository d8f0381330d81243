#pragma once
// The rectangle of an interface element: anchored position and size delta in canvas units.
// Its scale is the scene object's local scale.

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace engine {

class RectTransform : public Component {
public:
    Vector2 anchoredPosition{0.0f};
    Vector2 sizeDelta{100.0f, 100.0f};
    Vector2 anchorMin{0.5f};
    Vector2 anchorMax{0.5f};
    Vector2 pivot{0.5f};

    Vector3& LocalScale() { return GetTransform().localScale; }
};

}  // namespace engine
