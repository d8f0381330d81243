#pragma once
// Canvases: the root of a piece of interface (drawn while enabled), a group alpha, and the
// scaler that maps pixels to canvas units.

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace engine {

struct PixelRect {
    float x = 0.0f, y = 0.0f, width = 1080.0f, height = 1920.0f;
};

class Canvas : public Component {
public:
    PixelRect pixelRect;
    bool worldSpace = false;
};

class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
};

class CanvasScaler : public Component {
public:
    Vector2 referenceResolution{1080.0f, 1920.0f};
};

}  // namespace engine
