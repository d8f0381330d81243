#pragma once
// A small interface panel floating in the world (above a storage, a building). Its canvas is
// drawn only while the player is nearer than the hide distance, checked every frame.

#include "platform/engine/component.h"
#include "platform/engine/kept_results.h"
#include "platform/engine/object.h"
#include "platform/engine/ui/canvas.h"
#include "platform/engine/ui/image.h"

namespace tmpl {

class WorldSpaceCanvas : public engine::Component {
public:
    float hideDistance = 6.0f;
    engine::Ref<engine::Image> background;  // set in the scene; optional

    const engine::Ref<engine::Canvas>& GetCanvas() const { return canvas; }

protected:
    // The creation step: takes the object's canvas (a world-space one is added when it has none)
    // and applies the distance rule once, so a far panel never shows for a frame.
    void OnCreate() override;
    void OnUpdate() override;

    engine::Ref<engine::Canvas> canvas;

private:
    void ApplyDistanceRule();

    // The hide distance's SquaredDistanceBound, worked out again only when the distance changes.
    engine::KeptResults<float, float> squaredBound_;
};

}  // namespace tmpl
