#pragma once
// Starting tweens. Every tween is advanced by the frame's tween step (see tween_runner.h),
// counts game seconds unless `unscaledTime` is set, and starts from the value its target
// has when the delay is over.
//
//   appear = Tween::Scale(offer, 1.0f, 0.3f, i * 0.05f)->SetEasing(Ease::Type::CircOut);
//   slide = Tween::AnchoredPosition(strip, center, duration, 0.0f, true)->OnComplete(done);

#include <span>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/template/tween/ease.h"
#include "platform/template/tween/tween_case.h"

namespace tmpl {

struct Tween {
    // The local scale of an object (for a component: of its scene object), to a uniform
    // value or to a vector.
    static TweenHandle Scale(engine::SceneObject& target, float to, float duration, float delay = 0.0f,
                             bool unscaledTime = false);
    static TweenHandle Scale(engine::SceneObject& target, engine::Vector3 to, float duration, float delay = 0.0f,
                             bool unscaledTime = false);
    static TweenHandle Scale(engine::Component& target, float to, float duration, float delay = 0.0f,
                             bool unscaledTime = false);
    static TweenHandle Scale(engine::Component& target, engine::Vector3 to, float duration, float delay = 0.0f,
                             bool unscaledTime = false);

    // The world position of an object.
    static TweenHandle Move(engine::SceneObject& target, engine::Vector3 to, float duration, float delay = 0.0f,
                            bool unscaledTime = false);

    // The anchored position of an interface rectangle.
    static TweenHandle AnchoredPosition(engine::RectTransform& target, engine::Vector2 to, float duration,
                                        float delay = 0.0f, bool unscaledTime = false);

    // Two legs on the local scale: to `firstScale` over `firstTime` with `firstEasing`, then to
    // `secondScale` over `secondTime` with `secondEasing`. Its duration is the sum; SetEasing
    // does not apply to it.
    static TweenHandle PushScale(engine::SceneObject& target, engine::Vector3 firstScale, engine::Vector3 secondScale,
                                 float firstTime, float secondTime, Ease::Type firstEasing, Ease::Type secondEasing,
                                 float delay = 0.0f, bool unscaledTime = false);
    static TweenHandle PushScale(engine::Component& target, engine::Vector3 firstScale, engine::Vector3 secondScale,
                                 float firstTime, float secondTime, Ease::Type firstEasing, Ease::Type secondEasing,
                                 float delay = 0.0f, bool unscaledTime = false);

    // Kills every active tween of the list; empty handles are skipped.
    static void KillActive(std::span<const TweenHandle> tweens);
    static void KillActive(const TweenHandle& tween);
};

}  // namespace tmpl
