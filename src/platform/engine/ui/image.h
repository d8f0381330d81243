#pragma once
// Images: a sprite image and a raw image showing a texture. Whether one is drawn is the
// component's enabled flag.

#include <memory>

#include "platform/engine/component.h"
#include "platform/engine/ui/color.h"
#include "platform/engine/ui/texture.h"

namespace engine {

class Image : public Component {
public:
    SpriteRef sprite;
    Color color;
};

class RawImage : public Component {
public:
    std::shared_ptr<Texture2D> texture;
    Color color;
};

}  // namespace engine
