#pragma once
// Pops a piece of the interface in and out by scaling it: a show grows it from nothing past
// full size and settles back, a hide swells it a little and shrinks it to nothing. Pop-ups
// hold one as a field; it is a plain object, not a component.

#include <functional>

#include "platform/engine/object.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/template/tween/tween_case.h"

class UIScaleAnimation {
public:
    // Set in the scene: what is scaled.
    engine::Ref<engine::RectTransform> rect;

    UIScaleAnimation() = default;

    // From 0 to `scaleMultiplier` over 64 % of `duration` (cubic-out), then to 1 over the
    // remaining 36 % (cubic-in), after `delay` game seconds; the element stays at 0 during the
    // delay. `immediately` sets the scale to 1 and completes within the call.
    void Show(float scaleMultiplier, float duration, float delay, bool immediately,
              std::function<void()> onCompleted);
    // From the present scale to `scaleMultiplier` over 36 % of `duration` (cubic-out), then to 0
    // over the remaining 64 % (cubic-in), after `delay` game seconds. `immediately` sets the
    // scale to 0 and completes within the call.
    //
    // Either call cancels the animation before it, whose `onCompleted` then never runs.
    void Hide(float scaleMultiplier, float duration, float delay, bool immediately,
              std::function<void()> onCompleted);

    const engine::Ref<engine::RectTransform>& RectTransform() const { return rect; }
    bool IsAnimating() const { return scaleTweenCase && scaleTweenCase->IsActive(); }

private:
    void Animate(float targetScale, float scaleMultiplier, float firstTime, float secondTime, float delay,
                 bool immediately, std::function<void()> onCompleted);

    tmpl::TweenHandle scaleTweenCase;
};
