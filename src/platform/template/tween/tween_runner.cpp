#include "platform/template/tween/tween_runner.h"

#include <algorithm>

#include "platform/engine/class_state.h"

namespace tmpl {

TweenRunner::TweenRunner() : engine_(&engine::Engine::Current()) { engine_->AddFrameSystem(this); }

TweenRunner::~TweenRunner() { engine_->RemoveFrameSystem(this); }

TweenRunner& TweenRunner::Get() { return engine::ClassState<TweenRunner>::Get(); }

void TweenRunner::Add(TweenHandle tween) {
    if (tween) tweens_.push_back(std::move(tween));
}

void TweenRunner::Advance(const engine::Clock& clock) {
    // Most frames have no tween running.
    if (tweens_.empty()) return;
    // Completion callbacks may start tweens; those are appended and wait for the next frame.
    const size_t count = tweens_.size();
    // The list keeps each tween alive through its step (an appended one may move the
    // handles, never the tweens), so the step takes no reference count.
    const double delta = clock.DeltaTime();
    const double realDelta = clock.RealDeltaTime();
    bool ended = false;
    for (size_t i = 0; i < count; ++i) {
        TweenCase* tween = tweens_[i].get();
        tween->Advance(tween->UsesUnscaledTime() ? realDelta : delta);
        ended = ended || !tween->IsActive();
    }
    if (ended || count != tweens_.size()) std::erase_if(tweens_, [](const TweenHandle& t) { return !t->IsActive(); });
}

size_t TweenRunner::ActiveCount() const {
    return static_cast<size_t>(std::count_if(tweens_.begin(), tweens_.end(), [](const TweenHandle& t) { return t->IsActive(); }));
}

}  // namespace tmpl
