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
    // Completion callbacks may start tweens; those are appended and wait for the next frame.
    const size_t count = tweens_.size();
    for (size_t i = 0; i < count; ++i) {
        const TweenHandle tween = tweens_[i];
        tween->Advance(tween->UsesUnscaledTime() ? clock.RealDeltaTime() : clock.DeltaTime());
    }
    std::erase_if(tweens_, [](const TweenHandle& t) { return !t->IsActive(); });
}

size_t TweenRunner::ActiveCount() const {
    return static_cast<size_t>(std::count_if(tweens_.begin(), tweens_.end(), [](const TweenHandle& t) { return t->IsActive(); }));
}

}  // namespace tmpl
