/*
 * Carries a tween from Waiting to Running and then to Completed or Killed, the last two being
 * final. Advance adds up time, calls Begin once and then Apply, and leaves the end to Finish;
 * Complete takes the same route at once. Both check the target first, because subclasses hold
 * plain references to it.
 */
#include "platform/template/tween/tween_case.h"

#include <algorithm>

namespace tmpl {

namespace {
// Frame deltas are summed in double; this absorbs their rounding, so that 18 frames of
// 1/60 s end a 0.3-second tween on the 18th frame.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

TweenCase::TweenCase(const engine::Object& target, float duration, float delay, bool unscaledTime)
    : target_(target.GetLifetime()),
      duration_(std::max(duration, 0.0f)),
      delay_(std::max(delay, 0.0f)),
      unscaledTime_(unscaledTime) {}

TweenHandle TweenCase::SetEasing(Ease::Type easing) {
    easing_ = easing;
    return shared_from_this();
}

TweenHandle TweenCase::OnComplete(std::function<void()> callback) {
    // A callback is dropped once the tween has ended, since nothing would run it later.
    if (callback && IsActive()) onComplete_.push_back(std::move(callback));
    return shared_from_this();
}

TweenHandle TweenCase::OnTargetLost(std::function<void()> callback) {
    if (callback && IsActive()) onTargetLost_.push_back(std::move(callback));
    return shared_from_this();
}

void TweenCase::Kill() {
    if (!IsActive()) return;
    state_ = State::Killed;
    onComplete_.clear();
    onTargetLost_.clear();
}

void TweenCase::LoseTarget() {
    const auto self = shared_from_this();
    // Taken out before Kill, which clears both lists.
    auto callbacks = std::move(onTargetLost_);
    Kill();
    for (const auto& callback : callbacks) callback();
}

void TweenCase::Complete() {
    if (!IsActive()) return;
    if (!TargetAlive()) {
        LoseTarget();
        return;
    }
    if (state_ == State::Waiting) {
        state_ = State::Running;
        // A tween still waiting has no start value yet, so Begin must come before Finish applies
        // the end.
        Begin();
    }
    Finish();
}

bool TweenCase::TargetAlive() const {
    const auto life = target_.lock();
    return life && life->alive.load(std::memory_order_acquire);
}

void TweenCase::Advance(double delta) {
    if (!IsActive()) return;
    if (!TargetAlive()) {
        LoseTarget();
        return;
    }
    elapsed_ += delta;
    if (state_ == State::Waiting) {
        if (elapsed_ + kTimeEpsilon < delay_) return;
        state_ = State::Running;
        Begin();
    }
    // Time beyond the delay counts: steps of 0.04 s against a 0.1 s delay start the movement at
    // 0.02 s.
    const double t = elapsed_ - delay_;
    // A duration of 0 ends here, before the division below.
    if (t + kTimeEpsilon >= duration_) {
        Finish();
        return;
    }
    Apply(static_cast<float>(t / duration_));
}

void TweenCase::Finish() {
    // The value and the state are final before callbacks run, so they see a completed tween.
    Apply(1.0f);
    state_ = State::Completed;
    // Keep this tween alive through its callbacks: one of them may drop the last handle.
    const auto self = shared_from_this();
    const auto callbacks = std::move(onComplete_);
    onComplete_.clear();
    onTargetLost_.clear();
    for (const auto& callback : callbacks) callback();
}

}  // namespace tmpl
