#pragma once
// The plain overlay panel: a full-screen canvas that fades in to opaque and back out, with an
// optional loading indicator on top. Fades count real seconds, so they run while the game's
// time scale is 0.

#include <functional>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/ui/canvas.h"
#include "platform/template/overlay/overlay_panel.h"

namespace tmpl {

class FadeOverlayPanel : public engine::Component, public IOverlayPanel {
public:
    // Editor-set, optional.
    engine::Ref<engine::SceneObject> loadingObject;

    // Takes the canvas and canvas group of its own object (adds them when missing) and
    // starts transparent.
    void Initialise() override;
    void Clear() override;
    // Fades from the present alpha to opaque (Show) or transparent (Hide). Nothing runs over
    // time on an inactive object: there, and when the object is deactivated mid-fade, the
    // fade ends at once and completes.
    void Show(float duration, std::function<void()> onCompleted) override;
    void Hide(float duration, std::function<void()> onCompleted) override;
    void SetState(bool state) override;
    void SetLoadingState(bool state) override;

    float Alpha() const;
    bool IsDrawn() const;

protected:
    void OnDisable() override;

private:
    void FadeTo(float alpha, float duration, std::function<void()> onCompleted);
    void Finish();
    engine::Routine Fade(float from, float duration);

    engine::Ref<engine::Canvas> canvas_;
    engine::Ref<engine::CanvasGroup> group_;
    engine::RoutineHandle fade_;
    bool fading_ = false;
    float target_ = 0.0f;
    std::function<void()> onFaded_;
};

}  // namespace tmpl
