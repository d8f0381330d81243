#pragma once
// One running tween: a value moving from where it is to a target over a duration, after an
// optional delay, in game or unscaled time. Handles are shared: the runner keeps a tween while
// it is active, and whoever started it may keep it longer to ask IsActive or to Kill it.

#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/object.h"
#include "platform/template/tween/ease.h"

namespace tmpl {

class TweenCase;
using TweenHandle = std::shared_ptr<TweenCase>;

class TweenCase : public std::enable_shared_from_this<TweenCase> {
public:
    virtual ~TweenCase() = default;
    TweenCase(const TweenCase&) = delete;
    TweenCase& operator=(const TweenCase&) = delete;

    // Chainable set-up: Tween::Scale(...)->SetEasing(Ease::Type::CircOut)->OnComplete(...).
    TweenHandle SetEasing(Ease::Type easing);
    // Runs once when the tween reaches its end, after the final value is set; callbacks run in
    // the order added. Never runs for a killed tween. Added after the end: ignored.
    TweenHandle OnComplete(std::function<void()> callback);
    // Runs once when the tween ends because its target was destroyed (a tween killed by hand
    // runs none), for whoever waits on the tween and must still go on.
    TweenHandle OnTargetLost(std::function<void()> callback);

    // Active while waiting for its delay or running; false once completed or killed.
    bool IsActive() const { return state_ == State::Waiting || state_ == State::Running; }
    bool IsCompleted() const { return state_ == State::Completed; }
    bool IsKilled() const { return state_ == State::Killed; }

    // Stops where it is. No completion callback runs.
    void Kill();
    // Jumps to the final value now and runs the completion callbacks.
    void Complete();

    float Duration() const { return duration_; }
    float Delay() const { return delay_; }
    bool UsesUnscaledTime() const { return unscaledTime_; }
    Ease::Type Easing() const { return easing_; }

protected:
    // `target` is the object whose value moves: when it is destroyed the tween ends as if killed.
    TweenCase(const engine::Object& target, float duration, float delay, bool unscaledTime);

    // Called once, when the delay is over: reads the value the tween starts from.
    virtual void Begin() = 0;
    // Sets the value for a time fraction in [0, 1] of the duration (not eased).
    virtual void Apply(float fraction) = 0;

    float Eased(float fraction) const { return Ease::Interpolate(easing_, fraction); }

private:
    friend class TweenRunner;
    enum class State { Waiting, Running, Completed, Killed };

    // Moves the tween on by `delta` seconds of its own time kind (the runner picks it).
    void Advance(double delta);
    void Finish();
    void LoseTarget();
    bool TargetAlive() const;

    std::weak_ptr<engine::Lifetime> target_;
    float duration_;
    float delay_;
    bool unscaledTime_;
    Ease::Type easing_ = Ease::Type::Linear;
    double elapsed_ = 0.0;
    State state_ = State::Waiting;
    std::vector<std::function<void()>> onComplete_;
    std::vector<std::function<void()>> onTargetLost_;
};

}  // namespace tmpl
