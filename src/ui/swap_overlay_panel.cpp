#include "ui/swap_overlay_panel.h"

#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/ui/texture.h"
#include "platform/template/pages/page_controller.h"
#include "platform/template/tween/tween.h"

namespace {

// The screen in canvas units: the scaler keeps the reference width on a phone and the
// reference height on a tablet, and the other side follows the screen's proportions.
engine::Vector2 ScreenInCanvasUnits(const engine::PixelRect& pixels, engine::Vector2 reference, bool tablet) {
    const float w = pixels.width;
    const float h = pixels.height;
    if (tablet) return {reference.y * w / h, reference.y};
    return {reference.x, reference.x * h / w};
}

}  // namespace

engine::RectTransform* SwapOverlayPanel::Strip() const {
    if (!image) return nullptr;
    auto& object = image->GetSceneObject();
    if (auto* rect = object.GetComponent<engine::RectTransform>()) return rect;
    return &object.AddComponent<engine::RectTransform>();
}

void SwapOverlayPanel::Initialise() {
    canvas = engine::Ref<engine::Canvas>(GetSceneObject().GetComponent<engine::Canvas>());
    if (!canvas) {
        engine::Log::Error("SwapOverlayPanel has no canvas on its object; one is added", this);
        canvas = engine::Ref<engine::Canvas>(&GetSceneObject().AddComponent<engine::Canvas>());
    }
    scaler = tmpl::PageController::GetCanvasScaler();

    engine::Vector2 reference = engine::CanvasScaler().referenceResolution;
    if (scaler) {
        reference = scaler->referenceResolution;
    } else {
        engine::Log::Error("SwapOverlayPanel found no canvas scaler on the page controller; the default reference "
                           "resolution is used", this);
    }
    engine::Vector2 screen = reference;
    if (canvas->pixelRect.width > 0.0f && canvas->pixelRect.height > 0.0f) {
        screen = ScreenInCanvasUnits(canvas->pixelRect, reference, tmpl::PageController::IsTablet());
    } else {
        engine::Log::Error("SwapOverlayPanel's canvas has an empty pixel rectangle; the strip is sized for the "
                           "reference resolution", this);
    }

    // The opaque band runs from the first fully opaque alpha key to the last.
    std::optional<float> a;
    std::optional<float> b;
    for (const auto& key : gradient.alphaKeys) {
        if (key.alpha != 1.0f) continue;
        if (!a) a = key.time;
        b = key.time;
    }
    float bandStart = a.value_or(0.0f);
    float bandEnd = b.value_or(1.0f);
    if (bandEnd - bandStart <= 0.0f) {
        // One opaque point (or keys out of order) gives no band to stretch over the screen;
        // the strip is then one screen tall, as for a gradient opaque from end to end.
        engine::Log::Warning("SwapOverlayPanel's gradient has no opaque band; the strip is one screen tall", this);
        bandStart = 0.0f;
        bandEnd = 1.0f;
    }

    size = engine::Vector2(screen.x + 10.0f, screen.y / (bandEnd - bandStart));
    center = engine::Vector2(0.0f, ((bandStart + bandEnd) * 0.5f - 0.5f) * size.y);

    if (!image) {
        engine::Log::Error("SwapOverlayPanel has no strip image set; it covers nothing", this);
        return;
    }
    engine::RectTransform& strip = *Strip();
    strip.anchoredPosition = engine::Vector2(0.0f, size.y);
    strip.sizeDelta = size;

    auto texture = std::make_shared<engine::Texture2D>(1, kTextureHeight);
    texture->wrapMode = engine::TextureWrapMode::Clamp;
    std::vector<engine::Color32> pixels(kTextureHeight);
    for (int row = 0; row < kTextureHeight; ++row) {
        pixels[static_cast<size_t>(row)] =
            gradient.Evaluate(static_cast<float>(row) / static_cast<float>(kTextureHeight - 1)).ToColor32();
    }
    texture->SetPixels32(std::move(pixels));
    texture->Apply();
    image->texture = std::move(texture);
}

void SwapOverlayPanel::Clear() { tmpl::Tween::KillActive(tweenCase); }

void SwapOverlayPanel::Show(float duration, std::function<void()> onCompleted) {
    Slide(engine::Vector2(0.0f, size.y), center, duration, std::move(onCompleted));
}

void SwapOverlayPanel::Hide(float duration, std::function<void()> onCompleted) {
    Slide(center, engine::Vector2(0.0f, -size.y), duration, std::move(onCompleted));
}

void SwapOverlayPanel::Slide(engine::Vector2 from, engine::Vector2 to, float duration,
                             std::function<void()> onCompleted) {
    tmpl::Tween::KillActive(tweenCase);
    engine::RectTransform* strip = Strip();
    if (!strip) {
        // Nothing to slide; the overlay's flow must still go on.
        tweenCase = nullptr;
        if (onCompleted) onCompleted();
        return;
    }
    strip->anchoredPosition = from;
    // Real seconds: the curtain also moves while the game is paused (time scale 0).
    tweenCase = tmpl::Tween::AnchoredPosition(*strip, to, duration, 0.0f, true)
                    ->SetEasing(tmpl::Ease::Type::Linear)
                    ->OnComplete(std::move(onCompleted));
}

void SwapOverlayPanel::SetState(bool state) {
    if (canvas) canvas->SetEnabled(state);
}

void SwapOverlayPanel::SetLoadingState(bool state) {
    if (loadingObject) loadingObject->SetActive(state);
}
