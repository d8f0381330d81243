/*
 * Builds the concrete tweens behind the Tween calls and hands them to the runner. Each public
 * overload ends in Start, which allocates the tween, registers it and returns a handle for
 * chaining set-up. From then on the runner's frame step drives it through TweenCase: Begin reads
 * the start value once the delay is over, and Apply writes the blended value on each step until
 * the end. Nothing on the target changes during the call that starts a tween.
 */
#include "platform/template/tween/tween.h"

#include <algorithm>
#include <memory>

#include "platform/engine/block_pool.h"

#include "platform/template/tween/tween_runner.h"

namespace tmpl {

namespace {

// Tweens write the property outright, so when two active ones move the same scale, the one stepped
// later in the frame decides the value.
class ScaleTween final : public TweenCase {
public:
    ScaleTween(engine::SceneObject& target, engine::Vector3 to, float duration, float delay, bool unscaled)
        : TweenCase(target, duration, delay, unscaled), transform_(target.GetTransform()), to_(to) {}

private:
    // Read here and not in the constructor, so a delayed tween continues from whatever scale the
    // object has reached by then.
    void Begin() override { from_ = transform_.localScale; }
    // The blend is not limited to the two ends: going from 1 to 2, an eased fraction of 1.1 gives
    // 2.1, which is how overshooting curves show.
    void Apply(float fraction) override { transform_.localScale = glm::mix(from_, to_, Eased(fraction)); }

    // A plain reference that does not keep the object alive; the base class checks the target's
    // lifetime before each Begin or Apply.
    engine::Transform& transform_;
    engine::Vector3 from_{1.0f};
    engine::Vector3 to_;
};

class MoveTween final : public TweenCase {
public:
    MoveTween(engine::SceneObject& target, engine::Vector3 to, float duration, float delay, bool unscaled)
        : TweenCase(target, duration, delay, unscaled), transform_(target.GetTransform()), to_(to) {}

private:
    void Begin() override { from_ = transform_.position; }
    void Apply(float fraction) override { transform_.position = glm::mix(from_, to_, Eased(fraction)); }

    engine::Transform& transform_;
    engine::Vector3 from_{0.0f};
    engine::Vector3 to_;
};

class AnchoredPositionTween final : public TweenCase {
public:
    // The base class gets the rectangle itself, so it is the rectangle's lifetime that ends this
    // tween.
    AnchoredPositionTween(engine::RectTransform& target, engine::Vector2 to, float duration, float delay, bool unscaled)
        : TweenCase(target, duration, delay, unscaled), rect_(target), to_(to) {}

private:
    void Begin() override { from_ = rect_.anchoredPosition; }
    void Apply(float fraction) override { rect_.anchoredPosition = glm::mix(from_, to_, Eased(fraction)); }

    engine::RectTransform& rect_;
    engine::Vector2 from_{0.0f};
    engine::Vector2 to_;
};

// Runs both legs as one tween, so there is a single handle, one delay and one completion. Negative
// leg times count as 0, both in the sum given to the base class and in the stored first leg, which
// keeps the two consistent.
class PushScaleTween final : public TweenCase {
public:
    PushScaleTween(engine::SceneObject& target, engine::Vector3 first, engine::Vector3 second, float firstTime,
                   float secondTime, Ease::Type firstEasing, Ease::Type secondEasing, float delay, bool unscaled)
        : TweenCase(target, std::max(firstTime, 0.0f) + std::max(secondTime, 0.0f), delay, unscaled),
          transform_(target.GetTransform()),
          first_(first),
          second_(second),
          firstTime_(std::max(firstTime, 0.0f)),
          firstEasing_(firstEasing),
          secondEasing_(secondEasing) {}

private:
    void Begin() override { from_ = transform_.localScale; }
    void Apply(float fraction) override {
        const float total = Duration();
        // Back from fraction to seconds, to find the leg. With legs of 0.2 s and 0.1 s, fraction
        // 0.5 is 0.15 s, or 0.75 of the first leg; 0.25 s is halfway through the second.
        const float t = fraction * total;
        if (fraction >= 1.0f) {
            // The end value is written directly, whatever the second easing returns at 1.
            transform_.localScale = second_;
        } else if (t < firstTime_) {
            // No division by zero here: t is at least 0, so a first leg of 0 never enters this
            // branch and the scale starts from first_.
            transform_.localScale = glm::mix(from_, first_, Ease::Interpolate(firstEasing_, t / firstTime_));
        } else {
            const float secondTime = total - firstTime_;
            const float u = secondTime > 0.0f ? (t - firstTime_) / secondTime : 1.0f;
            transform_.localScale = glm::mix(first_, second_, Ease::Interpolate(secondEasing_, u));
        }
    }

    engine::Transform& transform_;
    engine::Vector3 from_{1.0f};
    engine::Vector3 first_;
    engine::Vector3 second_;
    float firstTime_;
    Ease::Type firstEasing_;
    Ease::Type secondEasing_;
};

template <class T, class... Args>
TweenHandle Start(Args&&... args) {
    // From the block pool: a started tween reuses the memory of one that has ended.
    auto tween = std::allocate_shared<T>(engine::BlockPoolAllocator<T>{}, std::forward<Args>(args)...);
    // The runner takes its own handle, so a caller may ignore the returned one and the tween still
    // plays. When called from a tween callback, the new tween takes its first step on the next
    // frame.
    TweenRunner::Get().Add(tween);
    return tween;
}

}  // namespace

TweenHandle Tween::Scale(engine::SceneObject& target, float to, float duration, float delay, bool unscaledTime) {
    return Scale(target, engine::Vector3(to), duration, delay, unscaledTime);
}

TweenHandle Tween::Scale(engine::SceneObject& target, engine::Vector3 to, float duration, float delay, bool unscaledTime) {
    return Start<ScaleTween>(target, to, duration, delay, unscaledTime);
}

TweenHandle Tween::Scale(engine::Component& target, float to, float duration, float delay, bool unscaledTime) {
    // The tween is tied to the scene object's lifetime, not to the component's.
    return Scale(target.GetSceneObject(), engine::Vector3(to), duration, delay, unscaledTime);
}

TweenHandle Tween::Scale(engine::Component& target, engine::Vector3 to, float duration, float delay, bool unscaledTime) {
    return Scale(target.GetSceneObject(), to, duration, delay, unscaledTime);
}

TweenHandle Tween::Move(engine::SceneObject& target, engine::Vector3 to, float duration, float delay, bool unscaledTime) {
    return Start<MoveTween>(target, to, duration, delay, unscaledTime);
}

TweenHandle Tween::AnchoredPosition(engine::RectTransform& target, engine::Vector2 to, float duration, float delay,
                                    bool unscaledTime) {
    return Start<AnchoredPositionTween>(target, to, duration, delay, unscaledTime);
}

TweenHandle Tween::PushScale(engine::SceneObject& target, engine::Vector3 firstScale, engine::Vector3 secondScale,
                             float firstTime, float secondTime, Ease::Type firstEasing, Ease::Type secondEasing,
                             float delay, bool unscaledTime) {
    return Start<PushScaleTween>(target, firstScale, secondScale, firstTime, secondTime, firstEasing, secondEasing, delay,
                                 unscaledTime);
}

TweenHandle Tween::PushScale(engine::Component& target, engine::Vector3 firstScale, engine::Vector3 secondScale,
                             float firstTime, float secondTime, Ease::Type firstEasing, Ease::Type secondEasing,
                             float delay, bool unscaledTime) {
    return PushScale(target.GetSceneObject(), firstScale, secondScale, firstTime, secondTime, firstEasing, secondEasing,
                     delay, unscaledTime);
}

void Tween::KillActive(std::span<const TweenHandle> tweens) {
    for (const auto& tween : tweens) KillActive(tween);
}

void Tween::KillActive(const TweenHandle& tween) {
    // Killing only marks the tween; the runner drops its handle at its next step.
    if (tween && tween->IsActive()) tween->Kill();
}

}  // namespace tmpl
