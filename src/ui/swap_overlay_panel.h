#pragma once
// The curtain drawn across the screen while a world or scene is swapped: a tall strip
// coloured by a vertical gradient that slides down from above until its opaque band covers
// the screen, and later on down and out below it. The overlay system drives it.

#include <functional>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/ui/canvas.h"
#include "platform/engine/ui/gradient.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/template/overlay/overlay_panel.h"
#include "platform/template/tween/tween_case.h"

class SwapOverlayPanel : public engine::Component, public tmpl::IOverlayPanel {
public:
    static constexpr int kTextureHeight = 100;

    // Set in the scene. The image's rectangle is anchored and pivoted at the canvas centre;
    // the gradient runs from the strip's bottom (time 0) to its top (time 1).
    engine::Ref<engine::RawImage> image;
    engine::Gradient gradient;
    engine::Ref<engine::SceneObject> loadingObject;  // optional

    // Sizes the strip so its opaque band is one screen tall, parks it above the screen and
    // paints the gradient into its texture.
    void Initialise() override;
    void Clear() override;
    // Slides from above the screen to `center`, in real seconds.
    void Show(float duration, std::function<void()> onCompleted) override;
    // Slides from `center` to below the screen, in real seconds.
    void Hide(float duration, std::function<void()> onCompleted) override;
    void SetState(bool state) override;
    void SetLoadingState(bool state) override;

    // The strip's size in canvas units, and where its opaque band covers the screen.
    engine::Vector2 Size() const { return size; }
    engine::Vector2 Center() const { return center; }

private:
    engine::RectTransform* Strip() const;
    void Slide(engine::Vector2 from, engine::Vector2 to, float duration, std::function<void()> onCompleted);

    engine::Vector2 size{0.0f};
    engine::Vector2 center{0.0f};
    engine::Ref<engine::Canvas> canvas;
    engine::Ref<engine::CanvasScaler> scaler;
    tmpl::TweenHandle tweenCase;
};
