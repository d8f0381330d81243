#include "platform/template/overlay/fade_overlay_panel.h"

#include "platform/engine/math.h"
#include "platform/engine/time.h"

namespace tmpl {

namespace {
// Frame deltas are summed in double; this absorbs their rounding, so that 18 frames of
// 1/60 s end a 0.3-second fade on the 18th frame.
constexpr double kTimeEpsilon = 1e-6;

template <class T>
T& GetOrAdd(engine::SceneObject& object) {
    if (T* found = object.GetComponent<T>()) return *found;
    return object.AddComponent<T>();
}
}  // namespace

void FadeOverlayPanel::Initialise() {
    canvas_ = engine::Ref<engine::Canvas>(GetOrAdd<engine::Canvas>(GetSceneObject()));
    group_ = engine::Ref<engine::CanvasGroup>(GetOrAdd<engine::CanvasGroup>(GetSceneObject()));
    group_->alpha = 0.0f;
}

void FadeOverlayPanel::Clear() {
    StopRoutine(fade_);
    fading_ = false;
    onFaded_ = nullptr;
}

void FadeOverlayPanel::Show(float duration, std::function<void()> onCompleted) {
    FadeTo(1.0f, duration, std::move(onCompleted));
}

void FadeOverlayPanel::Hide(float duration, std::function<void()> onCompleted) {
    FadeTo(0.0f, duration, std::move(onCompleted));
}

void FadeOverlayPanel::FadeTo(float alpha, float duration, std::function<void()> onCompleted) {
    Clear();
    if (!group_) Initialise();
    target_ = alpha;
    onFaded_ = std::move(onCompleted);
    // A fade of no length ends now; so does one that nothing could run over time.
    if (duration <= kTimeEpsilon || !GetSceneObject().ActiveInHierarchy()) {
        Finish();
        return;
    }
    fading_ = true;
    fade_ = StartRoutine(Fade(group_->alpha, duration));
}

void FadeOverlayPanel::OnDisable() {
    // The fade's routine ends with the deactivation; the fade itself ends now.
    if (!fading_) return;
    StopRoutine(fade_);
    Finish();
}

void FadeOverlayPanel::Finish() {
    fading_ = false;
    if (group_) group_->alpha = target_;
    // The completion may start the next fade, which sets a completion of its own.
    const auto completed = std::move(onFaded_);
    onFaded_ = nullptr;
    if (completed) completed();
}

engine::Routine FadeOverlayPanel::Fade(float from, float duration) {
    double elapsed = 0.0;
    while (elapsed + kTimeEpsilon < duration) {
        co_await engine::NextFrame();
        elapsed += engine::Time::RealDeltaTime();
        if (group_) group_->alpha = engine::Lerp(from, target_, static_cast<float>(elapsed / duration));
    }
    Finish();
}

void FadeOverlayPanel::SetState(bool state) {
    if (!canvas_) Initialise();
    canvas_->SetEnabled(state);
}

void FadeOverlayPanel::SetLoadingState(bool state) {
    if (loadingObject) loadingObject->SetActive(state);
}

float FadeOverlayPanel::Alpha() const { return group_ ? group_->alpha : 0.0f; }

bool FadeOverlayPanel::IsDrawn() const { return canvas_ && canvas_->IsEnabled(); }

}  // namespace tmpl
