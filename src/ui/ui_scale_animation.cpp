#include "ui/ui_scale_animation.h"

#include "platform/engine/log.h"
#include "platform/template/tween/tween.h"

namespace {
constexpr float kLongShare = 0.64f;
constexpr float kShortShare = 0.36f;
}  // namespace

void UIScaleAnimation::Show(float scaleMultiplier, float duration, float delay, bool immediately,
                            std::function<void()> onCompleted) {
    tmpl::Tween::KillActive(scaleTweenCase);
    // Invisible from now on, through the delay too, until the pop-in starts.
    if (rect && !immediately) rect->LocalScale() = engine::Vector3(0.0f);
    Animate(1.0f, scaleMultiplier, duration * kLongShare, duration * kShortShare, delay, immediately,
            std::move(onCompleted));
}

void UIScaleAnimation::Hide(float scaleMultiplier, float duration, float delay, bool immediately,
                            std::function<void()> onCompleted) {
    tmpl::Tween::KillActive(scaleTweenCase);
    // No reset: a hide carries on from whatever size the element has, a half-done show included.
    Animate(0.0f, scaleMultiplier, duration * kShortShare, duration * kLongShare, delay, immediately,
            std::move(onCompleted));
}

void UIScaleAnimation::Animate(float targetScale, float scaleMultiplier, float firstTime, float secondTime,
                               float delay, bool immediately, std::function<void()> onCompleted) {
    if (!rect) {
        // The pop-up waiting for this still goes on.
        engine::Log::Error("UIScaleAnimation has no rectangle set; nothing is scaled");
        if (onCompleted) onCompleted();
        return;
    }
    if (immediately) {
        rect->LocalScale() = engine::Vector3(targetScale);
        if (onCompleted) onCompleted();
        return;
    }
    scaleTweenCase = tmpl::Tween::PushScale(*rect, engine::Vector3(scaleMultiplier), engine::Vector3(targetScale),
                                            firstTime, secondTime, tmpl::Ease::Type::CubicOut,
                                            tmpl::Ease::Type::CubicIn, delay)
                         ->OnComplete(std::move(onCompleted));
}
