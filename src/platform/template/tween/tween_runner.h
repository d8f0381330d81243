#pragma once
// Advances every active tween once per frame, in step 6 of the engine's frame (after the
// routines). One runner per run of the app, made on first use.
//
// A tween started during a frame's earlier steps is first advanced in that same frame, by
// that frame's delta; one started from a completion callback waits for the next frame.

#include <cstddef>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/template/tween/tween_case.h"

namespace tmpl {

class TweenRunner : public engine::FrameSystem {
public:
    // Registers itself with the running engine. Use Get(); this is public for ClassState.
    TweenRunner();
    ~TweenRunner() override;

    static TweenRunner& Get();

    void Add(TweenHandle tween);
    void Advance(const engine::Clock& clock) override;

    // Tweens not yet completed or killed.
    size_t ActiveCount() const;

private:
    engine::Engine* engine_;
    std::vector<TweenHandle> tweens_;
};

}  // namespace tmpl
